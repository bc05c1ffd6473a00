// Layout of the main window: the left docking area, the legend, the map column with its two tool
// bars, the GPS and attribute-grid panels, and the status bar.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QTreeView>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "map/LegendWidth.h"
#include "platform/ToolBarFit.h"
#include "platform/WrapRow.h"
#include "shell/MainMenu.h"
#include "shell/PaneRow.h"
#include "shell/TF_main.h"
#include "shell/TF_recherche.h"

namespace {

// Tool icons drawn from a symbol of the system fonts, so that the program ships no image files.
QIcon glyphIcon(const QString& glyph)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(glyph.size() > 1 ? 12 : 18);
    font.setBold(glyph.size() > 1);
    painter.setFont(font);
    painter.setPen(QColor(0x1f, 0x3a, 0x68));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

// The narrowest the docking area and the map are of use at.
constexpr int DockingLeast = 260;
constexpr int MapLeast = 320;

// The room a window docked in the left area needs: what its layout asks for, or, laid out by
// hand, the corner its farthest control reaches.
QSize neededSize(const QWidget* window)
{
    if (window->layout()) return window->minimumSizeHint();
    const QRect controls = window->childrenRect();
    return controls.isEmpty() ? QSize() : QSize(controls.right() + 4, controls.bottom() + 4);
}

QWidget* namedPanel(const QString& name, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    return panel;
}

} // namespace

void TF_main::buildFrame()
{
    buildMenus();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Client"));
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    auto* vertical = new QSplitter(Qt::Vertical, central);
    vertical->setObjectName(QStringLiteral("Splitter_bas"));
    centralLayout->addWidget(vertical);

    horizontalSplitter_ = new QSplitter(Qt::Horizontal, vertical);
    horizontalSplitter_->setObjectName(QStringLiteral("Splitter_gauche"));
    horizontalSplitter_->setChildrenCollapsible(false);

    // Docking area: the record sheets are laid over it, one on top of the others. It sits alone in
    // a plain zone of the same size, so that a window given Panel_left's parent and geometry covers
    // it exactly (a splitter would take such a window in as one more pane).
    // A sheet laid out wider or taller than the room the row leaves it is scrolled to, never cut.
    leftZone_ = new QWidget(horizontalSplitter_);
    leftZone_->setObjectName(QStringLiteral("Panel_left_zone"));
    auto* zoneLayout = new QVBoxLayout(leftZone_);
    zoneLayout->setContentsMargins(0, 0, 0, 0);
    auto* dockScroll = new QScrollArea(leftZone_);
    dockScroll->setObjectName(QStringLiteral("Panel_left_defilement"));
    dockScroll->setFrameShape(QFrame::NoFrame);
    dockScroll->setWidgetResizable(true);
    Panel_left = new QGroupBox;
    Panel_left->setObjectName(QStringLiteral("Panel_left"));
    dockScroll->setWidget(Panel_left);
    Panel_left->installEventFilter(this);
    zoneLayout->addWidget(dockScroll);
    Panel_left->hide();
    leftZone_->hide();

    GIS_ControlLegend1 = namedPanel(QStringLiteral("GIS_ControlLegend1"), horizontalSplitter_);
    GIS_ControlLegend1->hide();

    // The map column: top tool bar over the left tool bar and the map area.
    auto* mapColumn = new QWidget(horizontalSplitter_);
    mapColumn->setObjectName(QStringLiteral("Panel_carte"));
    Panel1 = namedPanel(QStringLiteral("Panel1"), mapColumn);
    Panel1->setAutoFillBackground(true);
    QPalette mapPalette = Panel1->palette();
    mapPalette.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(mapPalette);
    buildToolBars(mapColumn);

    Panel4 = namedPanel(QStringLiteral("Panel4"), horizontalSplitter_);
    Panel4->hide();
    horizontalSplitter_->setStretchFactor(2, 1);
    connect(horizontalSplitter_, &QSplitter::splitterMoved, this, [this] {
        if (!Panel_left->isHidden() && leftZone_->width() > 0) panelLeftWidth_ = leftZone_->width();
    });
    // The row's width shared: the docking area at its open width or what its window needs, the
    // theme bar with its names whole, the map the rest. Short of room the theme bar gives way
    // first, then the docking area (scrolled), then the GPS panel; the map keeps a usable width.
    const auto describe = [this, mapColumn] {
        using PaneRow::Pane;
        QSize need(0, 0);
        for (QWidget* docked : Panel_left->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!docked->isHidden()) need = need.expandedTo(neededSize(docked));
        // The docking area's content is never narrower than its window: the rest is scrolled to.
        Panel_left->setMinimumSize(need);
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const Pane zone{DockingLeast, std::max(panelLeftWidth_, need.width() + (need.height() > leftZone_->height() ? scrollBar : 0))};
        Pane legend{GIS_ControlLegend1->minimumSizeHint().width(), GIS_ControlLegend1->sizeHint().width(), true};
        if (const auto* view = GIS_ControlLegend1->findChild<QTreeView*>()) {
            const int names = LegendWidth::namesWidth(view);
            legend = Pane{std::min(names, LegendWidth::Least), names, true};
        }
        // A window docked over the map asks for the width it is laid out for.
        Pane map{std::max(MapLeast, mapColumn->minimumSizeHint().width()), 0};
        for (const auto* place : mapColumn->findChildren<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
            if (!place->isHidden() && place->widget())
                map.wanted = std::max(map.wanted, place->x() + place->widget()->minimumSizeHint().width() + scrollBar);
        const Pane gps{Panel4->minimumSizeHint().width(), Panel4->sizeHint().width()};
        return QVector<Pane>{zone, legend, map, gps};
    };
    auto* keeper = new PaneRow::Keeper(horizontalSplitter_, 2, {1, 0, 3}, describe);
    keeper->holdShares({1});

    Panel5 = namedPanel(QStringLiteral("Panel5"), vertical);
    Panel5->hide();
    vertical->setStretchFactor(0, 1);

    setCentralWidget(central);
    buildStatusBar();
    installEventFilter(this);
}

void TF_main::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu::build(menuBar(), this);
    agencyMenu_ = menuBar()->findChild<QMenu*>(QString::fromLatin1(MainMenu::AgencyMenuName) + "_menu");
    polygonTransferMenu_ =
        menuBar()->findChild<QMenu*>(QString::fromLatin1(MainMenu::PolygonTransferMenuName) + "_menu");
}

void TF_main::buildToolBars(QWidget* mapColumn)
{
    auto* column = new QVBoxLayout(mapColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The hints of the tool bars show whichever window has the focus (the search window, a
    // floating sheet): Qt shows them only over the active window otherwise.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    ToolBar1 = new QToolBar(mapColumn);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(24, 24));
    const auto command = [this](QToolBar* bar, const char* name, const QString& glyph, const QString& hint,
                                void (TF_main::*handler)()) {
        QAction* action = bar->addAction(glyphIcon(glyph), hint);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        if (handler) connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    ToolButton4 = command(ToolBar1, "ToolButton4", QStringLiteral("\u26B2"), QStringLiteral("Recherche de propriétaire"),
                          &TF_main::ToolButton4Click);
    B_show_panel_l = command(ToolBar1, "B_show_panel_l", QStringLiteral("\u2630"),
                             QStringLiteral("Afficher la barre de thèmes"), &TF_main::B_show_panel_lClick);
    B_add_theme = command(ToolBar1, "B_add_theme", QStringLiteral("+"), QStringLiteral("Ajouter un thème"),
                          &TF_main::Ajout1Click);
    B_del_theme = command(ToolBar1, "B_del_theme", QStringLiteral("\u2212"), QStringLiteral("Éliminer un thème"),
                          &TF_main::Eliminerlethemeactif1Click);
    // The menu's conversion: named as its menu item.
    ToolButton5 = command(ToolBar1, "ToolButton5", QStringLiteral("\u21C4"),
                          MainMenu::captionOf(&TF_main::CoucheRseauenSHP1Click), &TF_main::ToolButton5Click);
    // The numbering start and the password box on bars of their own, beside the commands while
    // they fit and under them (one under the other if need be) when a docked sheet narrows the map.
    ToolBar1b = new QToolBar(mapColumn);
    ToolBar1b->setObjectName(QStringLiteral("ToolBar1b"));
    ToolBar1c = new QToolBar(mapColumn);
    ToolBar1c->setObjectName(QStringLiteral("ToolBar1c"));
    CheckBox_orientation = new QCheckBox(QStringLiteral("Est-Ouest en démarrant à"), ToolBar1b);
    CheckBox_orientation->setObjectName(QStringLiteral("CheckBox_orientation"));
    CheckBox_orientation->setChecked(true);
    ToolBar1b->addWidget(CheckBox_orientation);
    Edit1 = new QLineEdit(QStringLiteral("1"), ToolBar1b);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(50);
    Edit1->installEventFilter(this);
    ToolBar1b->addWidget(Edit1);
    Label6 = new QLabel(QStringLiteral("Mot de passe"), ToolBar1c);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setContentsMargins(4, 0, 4, 0);
    ToolBar1c->addWidget(Label6);
    // Empty at start: what the user types is the whole password (a "1" left in it read "16041").
    Edit3 = new QLineEdit(ToolBar1c);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setEchoMode(QLineEdit::Password);
    Edit3->setContextMenuPolicy(Qt::NoContextMenu);
    Edit3->setFixedWidth(90);
    Edit3->installEventFilter(this);
    // Return submits it, as leaving the box does.
    connect(Edit3, &QLineEdit::returnPressed, this, &TF_main::Edit3Return);
    ToolBar1c->addWidget(Edit3);
    column->addWidget(new WrapRow(ToolBar1, new WrapRow(ToolBar1b, ToolBar1c, mapColumn), mapColumn));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    ToolBar2 = new QToolBar(mapColumn);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setOrientation(Qt::Vertical);
    ToolBar2->setIconSize(QSize(24, 24));
    // The map tools stay pressed while active, one at a time; the other buttons are commands.
    auto* tools = new QActionGroup(this);
    tools->setExclusive(true);
    const auto tool = [&](const char* name, const QString& glyph, const QString& hint, void (TF_main::*handler)()) {
        QAction* action = command(ToolBar2, name, glyph, hint, handler);
        action->setCheckable(true);
        tools->addAction(action);
        return action;
    };
    B_zoom_in = tool("B_zoom_in", QStringLiteral("\u2295"), QStringLiteral("Zoom plus"), &TF_main::B_zoom_inClick);
    B_split = tool("B_split", QStringLiteral("\u2702"), QStringLiteral("Découpe un polygone "), &TF_main::B_splitClick);
    B_rule = tool("B_rule", QStringLiteral("\u2194"), QStringLiteral("Mesurer la distance"), &TF_main::B_ruleClick);
    B_pan = tool("B_pan", QStringLiteral("\u2725"), QStringLiteral("Déplacer "), &TF_main::B_panClick);
    B_edit_node = tool("B_edit_node", QStringLiteral("\u25C9"), QStringLiteral("Déplacer, ajouter ou éliminer un noeud"),
                       &TF_main::B_edit_nodeClick);
    B_add_road = tool("B_add_road", QStringLiteral("\u2261"), QStringLiteral("Création d'un chemin en mode polygone"),
                      &TF_main::B_add_roadClick);
    B_select_edit = tool("B_select_edit", QStringLiteral("\u25A2"), QStringLiteral("Création d'un polygone"),
                         &TF_main::B_select_editClick);
    B_add_poly_line = tool("B_add_poly_line", QStringLiteral("\u229E"),
                           QStringLiteral("Permet de créer un polygone adjacent"), &TF_main::B_add_poly_lineClick);
    Tool_anno = tool("Tool_anno", QStringLiteral("A"), QStringLiteral("Annotation"), &TF_main::Tool_annoClick);
    B_circle_select = tool("B_circle_select", QStringLiteral("\u25CE"),
                           QStringLiteral("Permet de sélectionner une annotation"), &TF_main::B_circle_selectClick);
    // No command behind this one: it only shows its hint.
    B_fill_hole = tool("B_fill_hole", QStringLiteral("\u25CF"),
                       QStringLiteral("Permet de fermer un trou dans un polygone sélectionné"), nullptr);
    B_add_point = tool("B_add_point", QStringLiteral("\u2299"), QStringLiteral("Création d'un ponceau en mode polygone"),
                       &TF_main::B_add_pointClick);
    Tool_Info = tool("Tool_Info", QStringLiteral("\u2139"), QStringLiteral("Information"), &TF_main::Tool_InfoClick);
    B_select = tool("B_select", QStringLiteral("\u2196"), QStringLiteral("Sélection"), &TF_main::B_selectClick);
    B_Annule_select = command(ToolBar2, "B_Annule_select", QStringLiteral("\u2716"), QStringLiteral("Annuler la sélection"),
                              &TF_main::B_Annule_selectClick);
    ToolButton18 = command(ToolBar2, "ToolButton18", QStringLiteral("\u21D4"), QStringLiteral("Association"),
                           &TF_main::ToolButton18Click);
    ToolButton1 = command(ToolBar2, "ToolButton1", QStringLiteral("\u2750"),
                          QStringLiteral("Copie le thème actif sous un autre nom"), &TF_main::ToolButton1Click);
    ToolButton2 = command(ToolBar2, "ToolButton2", QStringLiteral("\u232B"),
                          QStringLiteral("Détruire les items cartographiques sélectionnés"),
                          &TF_main::ToolButton2Click);
    ToolButton_table = command(ToolBar2, "ToolButton_table", QStringLiteral("\u25A6"),
                               QStringLiteral("Table d'attributs"), &TF_main::ToolButton_tableClick);
    // A table opened under the map shortens the bar: its icons shrink rather than tools going out of sight.
    ToolBarFit::keepToolsShown(ToolBar2, 14);
    row->addWidget(ToolBar2);
    row->addWidget(Panel1, 1);
    column->addLayout(row, 1);
}

void TF_main::buildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    const QStringList texts{QStringLiteral("KALDO GEOMATIQUE 2018"), QStringLiteral("Distance du troncon"),
                            QStringLiteral("Distance cumulative"), QStringLiteral("Projection"), QStringLiteral("X:"),
                            QStringLiteral("--"), QStringLiteral("Y:"), QStringLiteral("--"), QStringLiteral("Échelle"),
                            QStringLiteral("1:00000")};
    for (int i = 0; i < texts.size(); ++i) {
        auto* panel = new QLabel(texts[i], StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        // Its text's width when there is room; narrower on a small screen, so that the panels never
        // make the window wider than the screen (the map and docked windows would run off it).
        panel->setMinimumWidth(1);
        StatusBar1->addWidget(panel, i == 0 ? 1 : 0);
        statusPanels_ << panel;
    }
    setStatusBar(StatusBar1);
}

QLabel* TF_main::statusPanel(int index) const { return statusPanels_.value(index); }

bool TF_main::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == Edit3 || watched == Edit1)) {
        // Leaving the box, not the window: switching programs or opening a menu checks nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Edit3Exit();
    } else if (event->type() == QEvent::StatusTip && watched == this) {
        return true; // the status bar's ten panels stay as they are: tool tips say the same
    } else if (event->type() == QEvent::Hide && watched != this && watched->isWidgetType()
               && (static_cast<QWidget*>(watched)->parentWidget() == Panel_left || watched == F_recherche)) {
        closeEmptyDockingArea();
    } else if (event->type() == QEvent::Show && isRecordSheet(watched)
               && static_cast<QWidget*>(watched)->parentWidget() == Panel_left) {
        // However a sheet comes to be shown, it is the only one.
        hideOtherSheets(static_cast<QWidget*>(watched));
    } else if (event->type() == QEvent::Resize && watched == Panel_left) {
        // The docked sheets keep the docking area's size.
        for (QWidget* sheet : Panel_left->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            sheet->setGeometry(Panel_left->rect());
    }
    return QMainWindow::eventFilter(watched, event);
}
