// A technician fills a prescription being edited from the demonstration's field-form workbook
// ("K", then a workbook of the computer): the quotes of its works lines and its GPS points follow
// the prescription's Cancel and Save. Another workstation reads the quote database on a
// connection of its own; the point layers are read back through GDAL.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QSqlError>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "EditScenes.h"
#include "RunningProgram.h"
#include "../map/ExportReadBack.h"
#include "exchange/FieldFormDemo.h"
#include "exchange/FieldPointLayers.h"
#include "exchange/FieldWorkbook.h"
#include "platform/Dataset.h"
#include "platform/DbConnection.h"
#include "platform/Paths.h"
#include "sheets/TInfo_pres.h"
#include "shell/TDataModule1.h"

using EditScenes::settle;

namespace {

class FieldImportJourney : public ProgramTest {};

QString shown(RunningProgram& p) { return p.messages.shown.join(" | "); }

// The per-user folder (where the workbook is copied and the point layers are kept) of this test alone.
struct OwnUserFolder {
    QTemporaryDir dir;
    QByteArray previous = qgetenv("XDG_DATA_HOME");
    OwnUserFolder() { qputenv("XDG_DATA_HOME", dir.path().toUtf8()); }
    ~OwnUserFolder()
    {
        if (previous.isEmpty()) qunsetenv("XDG_DATA_HOME");
        else qputenv("XDG_DATA_HOME", previous);
    }
};

// The user answers the open dialog with path, as typed in its name box.
void chooseFileWhenAsked(const QString& path)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            timer->stop();
            timer->deleteLater();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_NE(name, nullptr) << "the dialog's name box";
            if (!name) return dialog->reject();
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
    });
    timer->start(20);
}

// The prescription's points in a layer of the per-user folder, one "NO_PRESC|number" each.
QStringList pointsOf(const FieldPoints::Layer& layer, const QString& noPresc, const QString& numberField)
{
    const QString shp = QDir(Paths::userFolder()).filePath(layer.name + ".shp");
    if (!QFileInfo::exists(shp)) return {};
    const ExportReadBack::Table table = ExportReadBack::ogr(shp);
    EXPECT_TRUE(table.error.isEmpty()) << table.error.toStdString();
    QStringList out;
    for (const QVariantMap& row : table.rows)
        if (row.value("NO_PRESC").toString() == noPresc) out << noPresc + "|" + row.value(numberField).toString();
    return out;
}

// The points a sheet of the workbook holds, as the layer keeps them: "NO_PRESC|number" each.
QStringList pointsIn(const QString& workbook, const QString& sheet, const QString& numberColumn, const QString& noPresc)
{
    QString error;
    const auto book = FieldWorkbook::Workbook::open(workbook, &error);
    EXPECT_TRUE(book) << error.toStdString();
    if (!book) return {};
    const FieldWorkbook::Sheet points = book->read(sheet, QStringLiteral("A1:C100"));
    QStringList out;
    for (int row = 0; row < points.rows.size(); ++row)
        if (!points.text(row, numberColumn).isEmpty()) out << noPresc + "|" + points.text(row, numberColumn);
    return out;
}

// What another workstation reads in the quote database, on a connection of its own.
int quotesElsewhere(const QString& sql, const QVariantMap& values = {})
{
    const QString name = QStringLiteral("autre_poste_devis");
    int count = -1;
    {
        QSqlDatabase other = QSqlDatabase::cloneDatabase(DataModule1->ADOConnection_FDM(), name);
        EXPECT_TRUE(other.open()) << other.lastError().text().toStdString();
        count = queryValue(other, sql, values).toInt();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

const QString AllQuotes = "SELECT COUNT(*) FROM Devis_Presc";

// The works lines that have a quote in the quote database.
QStringList quoted(const QStringList& lineIds)
{
    QStringList out;
    for (const QString& id : lineIds)
        if (quotesElsewhere("SELECT COUNT(*) FROM Devis_Presc WHERE No_Ref_Presc = :i", {{"i", id.toLongLong()}}) > 0)
            out << id;
    return out;
}

} // namespace

TEST_P(FieldImportJourney, TheImportsQuotesAndPointsFollowThePrescriptionsCancelAndSave)
{
    RunningProgram& p = program();
    OwnUserFolder user;
    const QStringList books = QDir(FieldFormDemo::folder(p.dataRoot())).entryList({"Prescription_*.xlsx"}, QDir::Files);
    ASSERT_EQ(books.size(), 1) << books.join(' ').toStdString();
    const QString workbook = QDir(FieldFormDemo::folder(p.dataRoot())).filePath(books.first());
    const QString noPresc = QFileInfo(workbook).completeBaseName().mid(QStringLiteral("Prescription_").size());
    const QString idProp = p.value("SELECT ID_PROP FROM Inf_pres WHERE NO_PRESC = :n", {{"n", noPresc}}).toString();
    const QString noAct = p.value("SELECT NO_ACT FROM Inf_prop WHERE ID_PROP = :l", {{"l", idProp}}).toString();
    ASSERT_FALSE(noAct.isEmpty()) << noPresc.toStdString();

    const QString linesSql = "SELECT ID FROM Banque_t WHERE NO_PRESC = :n ORDER BY ID";
    const QString linesBefore = p.readElsewhere(linesSql, {{"n", noPresc}});
    const int quotesBefore = quotesElsewhere(AllQuotes);
    const auto plots = [&] { return pointsOf(FieldPoints::prescriptionPlots(), noPresc, "NO_PE"); };
    const auto clusters = [&] { return pointsOf(FieldPoints::prescriptionClusters(), noPresc, "NO_GR"); };

    p.openPrescription(noAct, idProp, noPresc);
    ASSERT_EQ(p.shownSheet(), Info_pres);
    auto* navigator = RunningProgram::control<DbNavigator>(Info_pres, "DBNavigator1");
    auto* importButton = RunningProgram::control<QAbstractButton>(Info_pres, "SpeedButton13");
    auto* works = RunningProgram::control<QTableView>(Info_pres, "wwDBGrid1");
    ASSERT_TRUE(navigator && importButton && works);
    const int shownBefore = works->model()->rowCount();
    // ▲, "K", No to the download (a workbook of the computer), the demonstration's workbook chosen.
    const auto importIntoEdit = [&] {
        RunningProgram::press(navigator, DbNavigator::Edit);
        ASSERT_TRUE(DataModule1->Inf_pres->isEditing());
        p.messages.answers = {Messages::Answer::No};
        chooseFileWhenAsked(workbook);
        QTest::mouseClick(importButton, Qt::LeftButton);
        settle();
        ASSERT_TRUE(DataModule1->Inf_pres->isEditing());
        EXPECT_TRUE(p.messages.answers.isEmpty()) << "the download question was asked";
        EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
    };

    // ✘: nothing of the import anywhere, not even a point keyed to the prescription.
    importIntoEdit();
    EXPECT_EQ(p.readElsewhere(linesSql, {{"n", noPresc}}), linesBefore) << "nothing seen elsewhere during the edit";
    EXPECT_EQ(quotesElsewhere(AllQuotes), quotesBefore) << "no quote seen elsewhere during the edit";
    EXPECT_TRUE(plots().isEmpty());
    EXPECT_TRUE(clusters().isEmpty());
    RunningProgram::press(navigator, DbNavigator::Cancel);
    settle();
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing());
    EXPECT_EQ(works->model()->rowCount(), shownBefore) << "the sheet shows the lines before the import";
    EXPECT_EQ(p.readElsewhere(linesSql, {{"n", noPresc}}), linesBefore);
    EXPECT_EQ(quotesElsewhere(AllQuotes), quotesBefore);
    EXPECT_TRUE(plots().isEmpty()) << plots().join(' ').toStdString();
    EXPECT_TRUE(clusters().isEmpty()) << clusters().join(' ').toStdString();

    // ✔: the lines stored with their quotes, the points keyed to the prescription's number.
    importIntoEdit();
    RunningProgram::press(navigator, DbNavigator::Post);
    settle();
    EXPECT_FALSE(DataModule1->Inf_pres->isEditing()) << shown(p).toStdString();
    const QStringList lines = p.readElsewhere(linesSql, {{"n", noPresc}}).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_NE(lines.join('\n'), linesBefore) << "the workbook's lines replace those before";
    EXPECT_EQ(works->model()->rowCount(), lines.size());
    EXPECT_EQ(quoted(lines), lines) << "each imported line has its quote";
    const QStringList plotsWritten = pointsIn(workbook, "pe_xy", "NO_PE", noPresc);
    const QStringList clustersWritten = pointsIn(workbook, "gr_xy", "NO_GR", noPresc);
    ASSERT_FALSE(plotsWritten.isEmpty());
    ASSERT_FALSE(clustersWritten.isEmpty());
    EXPECT_EQ(plots(), plotsWritten);
    EXPECT_EQ(clusters(), clustersWritten);
    EXPECT_TRUE(p.messages.shown.isEmpty()) << shown(p).toStdString();
}

ON_BOTH_ENGINES(FieldImportJourney);
