#pragma once
// The GPS panel (Panel4 of the main window): "Récupérer tout", the "Du" and "Au" dates (typed or
// picked; an empty one leaves that side of the period open), the import button, the track list
// and the close button. Only widgets: the import itself is GpsImport's, started by the window when
// importRequested is emitted.
#include <QWidget>
#include <optional>

#include "map/GpsFiles.h"

class QCheckBox;
class DateBox;
class QListWidget;
class QPushButton;

class GpsPanel : public QWidget {
    Q_OBJECT
public:
    explicit GpsPanel(QWidget* parent = nullptr);

    // The dates chosen, or everything when "Récupérer tout" is ticked. Nothing, with the French
    // reason, when a date box holds a text that is no date.
    std::optional<GpsFiles::DateFilter> filter(QString* problem = nullptr) const;

    QCheckBox* CheckBox1 = nullptr;
    DateBox* wwDBDateTimePicker1 = nullptr;
    DateBox* wwDBDateTimePicker2 = nullptr;
    QPushButton* B_save_attribut = nullptr;
    QListWidget* Liste_track = nullptr;
    QPushButton* Button10 = nullptr;

signals:
    void importRequested();
    void closeRequested();
};
