#include "map/GpsPanel.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

GpsPanel::GpsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GpsPanel"));
    auto* grid = new QGridLayout(this);
    Button10 = new QPushButton(QStringLiteral("X"), this);
    Button10->setObjectName(QStringLiteral("Button10"));
    Button10->setFixedWidth(24);
    grid->addWidget(Button10, 0, 1, Qt::AlignRight);
    CheckBox1 = new QCheckBox(QStringLiteral("Récupérer tout"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    grid->addWidget(CheckBox1, 1, 0, 1, 2);
    const QDate today = QDate::currentDate();
    auto picker = [this](const char* name, const QDate& date) {
        auto* edit = new QDateEdit(date, this);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Opening the calendar means dates are wanted.
        edit->calendarWidget()->window()->installEventFilter(this); // the drop-down
        return edit;
    };
    wwDBDateTimePicker1 = picker("wwDBDateTimePicker1", today);
    wwDBDateTimePicker2 = picker("wwDBDateTimePicker2", today);
    grid->addWidget(new QLabel(QStringLiteral("Du"), this), 2, 0);
    grid->addWidget(wwDBDateTimePicker1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Au"), this), 3, 0);
    grid->addWidget(wwDBDateTimePicker2, 3, 1);
    B_save_attribut = new QPushButton(QStringLiteral("Récupérer les données GPS"), this);
    B_save_attribut->setObjectName(QStringLiteral("B_save_attribut"));
    grid->addWidget(B_save_attribut, 4, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Liste des tracés (TRACK)"), this), 5, 0, 1, 2);
    Liste_track = new QListWidget(this);
    Liste_track->setObjectName(QStringLiteral("Liste_track"));
    grid->addWidget(Liste_track, 6, 0, 1, 2);
    grid->setRowStretch(6, 1);

    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked) Liste_track->clear();
    });
    connect(Liste_track, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (item->checkState() == Qt::Checked) CheckBox1->setChecked(false);
    });
    connect(B_save_attribut, &QPushButton::clicked, this, &GpsPanel::importRequested);
    connect(Button10, &QPushButton::clicked, this, &GpsPanel::closeRequested);
}

GpsFiles::DateFilter GpsPanel::filter() const
{
    return {CheckBox1->isChecked(), wwDBDateTimePicker1->date(), wwDBDateTimePicker2->date()};
}

bool GpsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show
        && (watched == wwDBDateTimePicker1->calendarWidget()->window()
            || watched == wwDBDateTimePicker2->calendarWidget()->window()))
        CheckBox1->setChecked(false);
    return QWidget::eventFilter(watched, event);
}
