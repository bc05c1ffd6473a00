// The invoicing commands of the main window: the invoicing and quote windows docked over the map,
// the year closing.
#include <QAction>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>

#include "billing/TDDM_DevisOperation.h"
#include "map/QuoteSiteMap.h"
#include "billing/TF_facturation.h"
#include "billing/TFiche_ferm.h"
#include "billing/TTrans_fact.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

// Keeps a window's place over the map panel's when the main window is resized, and shows or hides
// the place with the window.
class FollowPanel : public QObject {
public:
    FollowPanel(QWidget* panel, QWidget* place, QWidget* window) : QObject(place), panel_(panel), place_(place), window_(window)
    {
        panel->installEventFilter(this);
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == panel_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            place_->setGeometry(panel_->geometry());
        if (watched == window_ && event->type() == QEvent::ShowToParent) place_->show();
        if (watched == window_ && event->type() == QEvent::HideToParent) place_->hide();
        return false;
    }
private:
    QWidget* panel_;
    QWidget* place_;
    QWidget* window_;
};

} // namespace

void TF_main::dockOverMap(QWidget* window)
{
    CloseWindows();
    if (F_recherche) F_recherche->hide();
    // The theme bar and the GPS panel give way to the window (the panel would narrow the map's
    // place and push the window's buttons out of sight), and come back as they were when it goes.
    const bool legendShown = GIS_ControlLegend1 && !GIS_ControlLegend1->isHidden();
    const bool gpsShown = Panel4 && !Panel4->isHidden();
    if (GIS_ControlLegend1) GIS_ControlLegend1->hide();
    if (Panel4) Panel4->hide();
    if (B_add_theme) B_add_theme->setVisible(false);
    if (B_del_theme) B_del_theme->setVisible(false);
    // Guarded: the main window's own closing destroys these with the docked window.
    const QPointer<QWidget> legend = GIS_ControlLegend1, gps = Panel4;
    const QPointer<QAction> add = B_add_theme, remove = B_del_theme;
    connect(window, &QObject::destroyed, this, [legend, gps, add, remove, legendShown, gpsShown] {
        if (legendShown && legend) legend->show();
        if (gpsShown && gps) gps->show();
        if (add) add->setVisible(true);
        if (remove) remove->setVisible(true);
    });
    // Beside a docked sheet the map's place is narrower than the window is laid out for: it is
    // scrolled then, its controls keeping their room rather than lying one over another.
    auto* place = new QScrollArea(Panel1->parentWidget());
    place->setObjectName(window->objectName() + QStringLiteral("_place"));
    place->setFrameShape(QFrame::NoFrame);
    place->setWidgetResizable(true);
    place->setWidget(window);
    place->setGeometry(Panel1->geometry());
    new FollowPanel(Panel1, place, window);
    connect(window, &QObject::destroyed, place, &QObject::deleteLater);
    place->setVisible(!window->isHidden());
    place->raise();
}

static void openInvoicing(TF_main* main, const QString& option)
{
    if (F_facturation) return; // one window at a time
    F_facturation = new TF_facturation;
    main->dockOverMap(F_facturation);
    F_facturation->InitFacture(main, option);
}

void TF_main::Nouvellefacture1Click() { openInvoicing(this, QStringLiteral("F")); }

void TF_main::Envoideprescription1Click() { openInvoicing(this, QStringLiteral("P")); }

void TF_main::Transfertdefacture1Click()
{
    if (Trans_fact) return; // one window at a time
    Trans_fact = new TTrans_fact(TTrans_fact::programSettings());
    dockOverMap(Trans_fact);
    Trans_fact->show();
}

void TF_main::Fermeturedelanne1Click()
{
    Fiche_ferm = new TFiche_ferm(this);
    Fiche_ferm->exec();
    delete Fiche_ferm;
    Fiche_ferm = nullptr;
}

void TF_main::Devisdopration2Click()
{
    // Both windows would drive the same quote datasets: the former one goes first.
    if (DDM_DevisOperation) {
        TDDM_DevisOperation* former = DDM_DevisOperation;
        if (former->isVisible() && !former->close()) return; // its typed quote could not be kept
        DDM_DevisOperation = nullptr;
        delete former;
    }
    auto* window = new TDDM_DevisOperation(this);
    window->hide();
    if (!window->Init()) {
        delete window;
        return;
    }
    window->setSiteMapMaker(std::make_shared<QuoteSiteMap>(this));
    DDM_DevisOperation = window;
    dockOverMap(window);
    window->show();
}
