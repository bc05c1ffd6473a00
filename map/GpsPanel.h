#pragma once
// The GPS panel (Panel4 of the main window): "Récupérer tout", the "Du" and "Au" dates, the
// import button, the track list and the close button. Only widgets: the import itself is
// GpsImport's, started by the window when importRequested is emitted.
#include <QWidget>

#include "map/GpsFiles.h"

class QCheckBox;
class QDateEdit;
class QListWidget;
class QPushButton;

class GpsPanel : public QWidget {
    Q_OBJECT
public:
    explicit GpsPanel(QWidget* parent = nullptr);

    // The dates chosen, or everything when "Récupérer tout" is ticked.
    GpsFiles::DateFilter filter() const;

    QCheckBox* CheckBox1 = nullptr;
    QDateEdit* wwDBDateTimePicker1 = nullptr;
    QDateEdit* wwDBDateTimePicker2 = nullptr;
    QPushButton* B_save_attribut = nullptr;
    QListWidget* Liste_track = nullptr;
    QPushButton* Button10 = nullptr;

signals:
    void importRequested();
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
