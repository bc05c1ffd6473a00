/*
 * Builds the panel's widgets on one grid and ties them together. Ticking "Récupérer tout" empties
 * the track list, while opening either calendar or checking a track unticks it. The two buttons
 * only re-emit as importRequested and closeRequested, for the window to act on. filter() turns the
 * tick and both date boxes into a GpsFiles::DateFilter, refusing unreadable or reversed dates only
 * when the box is unticked.
 */
#include "map/GpsPanel.h"


#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/DateBox.h"
#include "platform/Formats.h"

GpsPanel::GpsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GpsPanel"));
    auto* grid = new QGridLayout(this);
    Button10 = new QPushButton(QStringLiteral("X"), this);
    Button10->setObjectName(QStringLiteral("Button10"));
    // Fixed at 24 pixels so the one-letter close button stays narrow at the right end of row 0.
    Button10->setFixedWidth(24);
    grid->addWidget(Button10, 0, 1, Qt::AlignRight);
    CheckBox1 = new QCheckBox(QStringLiteral("Récupérer tout"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    grid->addWidget(CheckBox1, 1, 0, 1, 2);
    const QDate today = QDate::currentDate();
    auto picker = [this](const char* name, const QDate& date) {
        auto* box = new DateBox(this, DateBox::Use::Unbound);
        box->setObjectName(QLatin1String(name));
        box->setDate(date);
        // Opening the calendar means dates are wanted.
        connect(box, &DateBox::calendarShown, CheckBox1, [this] { CheckBox1->setChecked(false); });
        return box;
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

    // Only a tick clears the list; unticking leaves whatever tracks are listed.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked) Liste_track->clear();
    });
    // itemChanged also fires for text and other changes; only an item left checked unticks the
    // box.
    connect(Liste_track, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (item->checkState() == Qt::Checked) CheckBox1->setChecked(false);
    });
    connect(B_save_attribut, &QPushButton::clicked, this, &GpsPanel::importRequested);
    connect(Button10, &QPushButton::clicked, this, &GpsPanel::closeRequested);
}

std::optional<GpsFiles::DateFilter> GpsPanel::filter(QString* problem) const
{
    QString why;
    const std::optional<QDate> from = wwDBDateTimePicker1->date(&why);
    // A text that is no date is an error only while dates are in use; with "Récupérer tout" ticked
    // it is ignored and the filter is built anyway.
    if (!why.isEmpty() && !CheckBox1->isChecked()) {
        if (problem) *problem = QStringLiteral("Du : ") + why;
        return std::nullopt;
    }
    const std::optional<QDate> to = wwDBDateTimePicker2->date(&why);
    if (!why.isEmpty() && !CheckBox1->isChecked()) {
        if (problem) *problem = QStringLiteral("Au : ") + why;
        return std::nullopt;
    }
    // A reversed period keeps nothing: said before anything is read, not named as applied.
    if (!CheckBox1->isChecked() && from && to && from->isValid() && to->isValid() && *from > *to) {
        if (problem)
            *problem = QStringLiteral("« Du » (%1) est après « Au » (%2) : la période est inversée.")
                           .arg(Formats::date(*from), Formats::date(*to));
        return std::nullopt;
    }
    // The tick goes into the filter's first member; a date box that gave no date passes a null
    // QDate.
    return GpsFiles::DateFilter{CheckBox1->isChecked(), from.value_or(QDate()), to.value_or(QDate())};
}
