#pragma once
// The main window: frame, menus, tool bars, docking panel and map area.
#include <QMainWindow>
#include <QStringList>
#include <functional>

#include "map/ConfigGis.h"

class TF_main : public QMainWindow {
    Q_OBJECT
public:
    explicit TF_main(QWidget* parent = nullptr);
    ~TF_main() override;

    // Creation steps that come before any database is opened (program arguments without the
    // program name; the working folder is the current folder).
    void FormCreate(const QStringList& arguments);
    // First activation, once: agency menu, theme bar, search window, update offer, map project.
    void FormActivate();
    bool firstActivationDone() const { return firstActivationDone_; }
    // Saves the map project.
    void FormClose();

    // Shows the update offer modally (replaceable so that start-up runs without a screen).
    std::function<void()> showUpdateOffer;
    // Captions of the agency menu items, one per Agence row ordered by CODE:
    // CODE_NO_AGENCE_CONS_FOR_NOM_AGENCE.
    static QStringList agencyMenuCaptions();

    // Map settings read at creation (defaults when the file is absent).
    ConfigGis mapSettings;
    bool mapSettingsRead = false;

    // Hooks the later windows fill in.
    void OuvrirProjet(const QString& folder, const QString& fileName);
    void SauverProjet();
    void B_show_panel_lClick();
    // One menu item per agency under the ministry export (captions CODE_NO_AGENCE_CONS_FOR_NOM).
    void addAgencyMenuItems(const QStringList& captions);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool firstActivationDone_ = false;
    bool activationPending_ = false;
};

extern TF_main* F_main;
