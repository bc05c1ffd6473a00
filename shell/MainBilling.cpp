// The invoicing commands of the main window: the invoicing and quote windows docked over the map,
// the year closing.
#include <QAction>
#include <QEvent>
#include <QPointer>

#include "billing/TDDM_DevisOperation.h"
#include "map/QuoteSiteMap.h"
#include "billing/TF_facturation.h"
#include "billing/TFiche_ferm.h"
#include "billing/TTrans_fact.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

// Keeps a window over the map panel's place when the main window is resized.
class FollowPanel : public QObject {
public:
    FollowPanel(QWidget* panel, QWidget* window) : QObject(window), panel_(panel), window_(window)
    {
        panel->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == panel_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            window_->setGeometry(panel_->geometry());
        return false;
    }
private:
    QWidget* panel_;
    QWidget* window_;
};

} // namespace

void TF_main::dockOverMap(QWidget* window)
{
    CloseWindows();
    if (F_recherche) F_recherche->hide();
    // The theme bar gives way to the window, and comes back as it was when the window goes.
    const bool legendShown = GIS_ControlLegend1 && !GIS_ControlLegend1->isHidden();
    if (GIS_ControlLegend1) GIS_ControlLegend1->hide();
    if (B_add_theme) B_add_theme->setVisible(false);
    if (B_del_theme) B_del_theme->setVisible(false);
    // Guarded: the main window's own closing destroys these with the docked window.
    const QPointer<QWidget> legend = GIS_ControlLegend1;
    const QPointer<QAction> add = B_add_theme, remove = B_del_theme;
    connect(window, &QObject::destroyed, this, [legend, add, remove, legendShown] {
        if (legendShown && legend) legend->show();
        if (add) add->setVisible(true);
        if (remove) remove->setVisible(true);
    });
    window->setParent(Panel1->parentWidget());
    window->setGeometry(Panel1->geometry());
    new FollowPanel(Panel1, window);
    window->raise();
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
