/*
 * A dialog that pairs each polygon with a number typed by the user, in a two-column grid.
 * InitFormulaire fills the rows, and the user edits the second column. The button handler reads
 * that column, asks refusal for a reason, and either shows the reason or accepts the dialog.
 * GetListe serialises the whole grid afterwards.
 */
#include "map/TImportPlanGestSelPeup.h"

#include <QHeaderView>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Messages.h"

TImportPlanGestSelPeup* ImportPlanGestSelPeup = nullptr;

TImportPlanGestSelPeup::TImportPlanGestSelPeup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportPlanGestSelPeup"));
    setWindowTitle(QStringLiteral("Attribution des peuplements"));
    auto* layout = new QVBoxLayout(this);
    // The grid starts with no rows, so all rows come from InitFormulaire. Column 0 holds the
    // polygon text and column 1 holds the value that is checked on confirm.
    StringGrid1 = new QTableWidget(0, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Polygones"), QStringLiteral("Kizeo")});
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(StringGrid1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Confirmer"));
    layout->addWidget(SpeedButton1, 0, Qt::AlignRight);
    connect(SpeedButton1, &QToolButton::clicked, this, &TImportPlanGestSelPeup::SpeedButton1Click);
    resize(320, 400);
}

void TImportPlanGestSelPeup::InitFormulaire(const QStringList& Liste)
{
    for (const QString& text : Liste) {
        const int row = StringGrid1->rowCount();
        StringGrid1->insertRow(row);
        StringGrid1->setItem(row, 0, new QTableWidgetItem(text));
        // The second cell starts as a copy of the first, so an untouched grid of "1","2","3"
        // passes refusal.
        StringGrid1->setItem(row, 1, new QTableWidgetItem(text));
    }
}

QString TImportPlanGestSelPeup::GetListe() const
{
    QString liste;
    // A cell that was never set has no item, so it reads as empty and the row still yields "x:;".
    auto cell = [this](int row, int column) {
        const QTableWidgetItem* item = StringGrid1->item(row, column);
        return item ? item->text() : QString();
    };
    for (int row = 0; row < StringGrid1->rowCount(); ++row)
        liste += cell(row, 0) + QLatin1Char(':') + cell(row, 1) + QLatin1Char(';');
    return liste;
}

QString TImportPlanGestSelPeup::refusal(const QStringList& kizeo)
{
    // The set drops repeats, so ["1","2","2"] gives 2 against 3 and is refused for duplicates
    // before the range check runs. An empty list passes both checks.
    if (QSet<QString>(kizeo.cbegin(), kizeo.cend()).size() != kizeo.size())
        return QStringLiteral("Il y a des doublons. Impossible de continuer");
    // The match is on exact text, so " 1" or "01" does not count as 1. With no duplicates, finding
    // every number from 1 to n means the column is exactly a permutation of 1 to n.
    for (int n = 1; n <= kizeo.size(); ++n)
        if (!kizeo.contains(QString::number(n))) return QStringLiteral("Il manque des no. de polygones. Impossible de continuer");
    return {};
}

void TImportPlanGestSelPeup::SpeedButton1Click()
{
    QStringList kizeo;
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        const QTableWidgetItem* item = StringGrid1->item(row, 1);
        // A missing cell counts as an empty string. That string never matches a number, and two of
        // them are caught as duplicates.
        kizeo << (item ? item->text() : QString());
    }
    const QString why = refusal(kizeo);
    if (!why.isEmpty()) {
        Messages::show(why);
        return;
    }
    accept();
}
