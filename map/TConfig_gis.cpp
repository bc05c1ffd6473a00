/*
 * A dialog that edits the map settings held in ConfigGis: colours and line widths of frames and of
 * prescribed, executed and PAF polygons, a label font, display options, a default layer folder and
 * an MTM zone. On first show, FormActivate reads Config_gis.ini from the geomatics folder and
 * passes it to fill, which loads the widgets. Both close paths, closeEvent and done, go through
 * FormClose. FormClose gathers values() and writes the file with the record of what was read, so a
 * change by another workstation can be reported. The colour and font pickers are the members
 * chooseColour and chooseFont, set in the constructor and only called by the handlers.
 */
#include "map/TConfig_gis.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/Colors.h"
#include "platform/Questions.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"

TConfig_gis* Config_gis = nullptr;

// A framed 40x20 box painted through its palette's Window role with autoFillBackground. It starts
// white and emits clicked on mouse release.
ColourSwatch::ColourSwatch(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFixedSize(40, 20);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setColour(Qt::white);
}

void ColourSwatch::setColour(const QColor& colour)
{
    colour_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

// clicked fires on any button's release, including a release that happens after dragging outside
// the box.
void ColourSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    emit clicked();
}

namespace {

// Width boxes take 0 to 999 and start at 40 until fill sets the value read.
QSpinBox* widthSpin(QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, 999);
    spin->setSingleStep(1);
    spin->setValue(40);
    return spin;
}

} // namespace

TConfig_gis::TConfig_gis(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Config_gis"));
    setWindowTitle(QStringLiteral("Configuration des paramètres géomatiques"));
    // With WA_DeleteOnClose the dialog object is deleted once closed, so no pointer to it may be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(549, 391);

    // When the picker is cancelled it returns an invalid colour, and swatchClicked then leaves the
    // swatch as it was.
    chooseColour = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };
    // font and colour are in-out. The result is true only when the font dialog is accepted;
    // cancelling the colour dialog that follows still applies the font but keeps the old colour.
    chooseFont = [this](QFont& font, QColor& colour) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (!ok) return false;
        const QColor c = QColorDialog::getColor(colour, this, QStringLiteral("Couleur de la police"));
        font = chosen;
        if (c.isValid()) colour = c;
        return true;
    };

    auto* layout = new QVBoxLayout(this);
    auto* GroupBox1 = new QGroupBox(QStringLiteral("Couleurs automatiques"), this);
    auto* g1 = new QGridLayout(GroupBox1);
    // Each swatch captures its own pointer, so swatchClicked knows which box to repaint.
    auto swatch = [this](const char* name) {
        auto* s = new ColourSwatch(this);
        s->setObjectName(QLatin1String(name));
        connect(s, &ColourSwatch::clicked, this, [this, s] { swatchClicked(s); });
        return s;
    };
    Shape1 = swatch("Shape1"); Shape2 = swatch("Shape2"); Shape3 = swatch("Shape3");
    Shape4 = swatch("Shape4"); Shape5 = swatch("Shape5"); Shape6 = swatch("Shape6");
    Shape7 = swatch("Shape7"); Shape8 = swatch("Shape8"); Shape9 = swatch("Shape9");
    wwDBSpinEdit1 = widthSpin(this); wwDBSpinEdit2 = widthSpin(this);
    wwDBSpinEdit3 = widthSpin(this); wwDBSpinEdit4 = widthSpin(this);
    CheckBox1 = new QCheckBox(QStringLiteral("Activé"), this);
    Button1 = new QPushButton(QStringLiteral("Font"), this);
    connect(Button1, &QPushButton::clicked, this, &TConfig_gis::Button1Click);
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    // The last addWidget of each row advances row, giving rows 0 to 3. The fourth row does not
    // advance it, so Button1 shares row 3.
    int row = 0;
    g1->addWidget(label(QStringLiteral("Couleur du cadre de propriété")), row, 0); g1->addWidget(Shape1, row, 1);
    g1->addWidget(label(QStringLiteral("Couleur du fond")), row, 2); g1->addWidget(Shape4, row, 3);
    g1->addWidget(label(QStringLiteral("Largeur du trait")), row, 4); g1->addWidget(wwDBSpinEdit1, row, 5);
    g1->addWidget(CheckBox1, row++, 6);
    g1->addWidget(label(QStringLiteral("Couleur du polygone prescrit")), row, 0); g1->addWidget(Shape2, row, 1);
    g1->addWidget(label(QStringLiteral("Couleur hachurage")), row, 2); g1->addWidget(Shape5, row, 3);
    g1->addWidget(label(QStringLiteral("Largeur du trait")), row, 4); g1->addWidget(wwDBSpinEdit2, row++, 5);
    g1->addWidget(label(QStringLiteral("Couleur du polygone réalisé")), row, 0); g1->addWidget(Shape3, row, 1);
    g1->addWidget(label(QStringLiteral("Couleur hachurage")), row, 2); g1->addWidget(Shape6, row, 3);
    g1->addWidget(label(QStringLiteral("Largeur du trait")), row, 4); g1->addWidget(wwDBSpinEdit3, row++, 5);
    g1->addWidget(label(QStringLiteral("Couleur des bordures du PAF")), row, 0); g1->addWidget(Shape8, row, 1);
    g1->addWidget(label(QStringLiteral("Couleur du fond")), row, 2); g1->addWidget(Shape9, row, 3);
    g1->addWidget(label(QStringLiteral("Largeur du trait")), row, 4); g1->addWidget(wwDBSpinEdit4, row, 5);
    g1->addWidget(Button1, row, 6);
    layout->addWidget(GroupBox1);

    auto* GroupBox2 = new QGroupBox(QStringLiteral("Options"), this);
    auto* g2 = new QGridLayout(GroupBox2);
    CheckBox2 = new QCheckBox(QStringLiteral("Affichage de la superficie des polygones prescrits et réalisés"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("Couche de lot visible lors de l'impression des presc/rap.exe "), this);
    CheckBox4 = new QCheckBox(QStringLiteral("Désactiver la numérotation automatique des peuplement (PAF) "), this);
    g2->addWidget(CheckBox2, 0, 0);
    g2->addWidget(label(QStringLiteral("Couleur ")), 0, 1); g2->addWidget(Shape7, 0, 2);
    g2->addWidget(CheckBox3, 1, 0, 1, 3);
    g2->addWidget(CheckBox4, 2, 0, 1, 3);
    layout->addWidget(GroupBox2);

    auto* GroupBox3 = new QGroupBox(QStringLiteral("Valeurs par défaut"), this);
    auto* g3 = new QGridLayout(GroupBox3);
    L_default_dir = new QLabel(QStringLiteral("--"), this);
    DriveComboBox1 = new QComboBox(this);
    // Only valid, ready volumes are listed, and choosing one passes its root path to showFolder.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) DriveComboBox1->addItem(volume.rootPath());
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // Rooting the model at the filesystem root lets a folder on any listed drive be reached.
    folders_->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setModel(folders_);
    DirectoryListBox1->setHeaderHidden(true);
    // Only column 0, the folder name, stays visible.
    for (int column = 1; column < folders_->columnCount(); ++column) DirectoryListBox1->hideColumn(column);
    connect(DriveComboBox1, &QComboBox::textActivated, this, [this](const QString& root) { showFolder(root); });
    // A change of current folder counts as the user's choice. showFolder blocks these signals, so
    // selecting the stored folder on open does not count.
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { DirectoryListBox1Change(folders_->filePath(index)); });
    wwDBSpinEdit5 = new QSpinBox(this);
    // 0 stands for "no zone chosen yet"; the file is not written until a zone is.
    wwDBSpinEdit5->setRange(0, 10);
    wwDBSpinEdit5->setSpecialValueText(QStringLiteral("Aucune"));
    wwDBSpinEdit5->setValue(0);
    g3->addWidget(label(QStringLiteral("Sous répertoire par défaut pour chargement de couches")), 0, 0, 1, 2);
    g3->addWidget(L_default_dir, 1, 0, 1, 2);
    g3->addWidget(DriveComboBox1, 2, 0);
    g3->addWidget(DirectoryListBox1, 3, 0, 1, 2);
    g3->addWidget(label(QStringLiteral("Zone MTM pour récupération de données des GARMINS")), 4, 0);
    g3->addWidget(wwDBSpinEdit5, 4, 1);
    layout->addWidget(GroupBox3, 1);

    // The widgets first show a default-constructed ConfigGis; the file is read only on first show.
    fill(ConfigGis());
}

QString TConfig_gis::settingsFile()
{
    // The path follows Global_v::Path_geomatique as it is at each call, not as it was when the
    // dialog was built.
    return Paths::resolve(Paths::join(Global_v::Path_geomatique, QStringLiteral("Config_gis.ini")));
}

void TConfig_gis::fill(const ConfigGis& s)
{
    // Colours are stored as BGR integers and converted for display; values() converts them back.
    Shape1->setColour(Colors::fromBgr(s.cadreCouleur));
    wwDBSpinEdit1->setValue(s.cadreLargeur);
    CheckBox1->setChecked(s.cadreActif);
    Shape4->setColour(Colors::fromBgr(s.cadreFond));
    Shape2->setColour(Colors::fromBgr(s.prescritCouleur));
    wwDBSpinEdit2->setValue(s.prescritLargeur);
    Shape5->setColour(Colors::fromBgr(s.prescritHachure));
    Shape3->setColour(Colors::fromBgr(s.executeCouleur));
    wwDBSpinEdit3->setValue(s.executeLargeur);
    Shape6->setColour(Colors::fromBgr(s.executeHachure));
    CheckBox2->setChecked(s.afficheSuperf);
    Shape7->setColour(Colors::fromBgr(s.superfCouleur));
    Shape8->setColour(Colors::fromBgr(s.pafCouleur));
    wwDBSpinEdit4->setValue(s.pafLargeur);
    Shape9->setColour(Colors::fromBgr(s.pafFond));
    fontName_ = s.policeNom;
    fontSize_ = s.policeTaille;
    fontColour_ = Colors::fromBgr(s.policeCouleur);
    CheckBox3->setChecked(s.lotVisibleImpression);
    CheckBox4->setChecked(s.sansNumerotationPaf);
    // "--" only shows that no folder is set; the value written back is the one read.
    defautDirRead_ = s.defautDir;
    defautDirLineRead_ = s.defautDirLine;
    folderChosen_ = false;
    L_default_dir->setText(s.defautDir.isEmpty() ? QStringLiteral("--") : s.defautDir);
    // showFolder selects whatever Paths::findExisting gives for this folder, and nothing when that
    // is empty.
    if (!s.defautDir.isEmpty()) showFolder(Paths::native(s.defautDir));
    // A blank zone leaves the spin box as it was.
    if (!s.zoneMtm.trimmed().isEmpty()) wwDBSpinEdit5->setValue(s.zone());
}

ConfigGis TConfig_gis::values() const
{
    ConfigGis s;
    s.cadreCouleur = Colors::toBgr(Shape1->colour());
    s.cadreLargeur = wwDBSpinEdit1->value();
    s.cadreActif = CheckBox1->isChecked();
    s.cadreFond = Colors::toBgr(Shape4->colour());
    s.prescritCouleur = Colors::toBgr(Shape2->colour());
    s.prescritLargeur = wwDBSpinEdit2->value();
    s.prescritHachure = Colors::toBgr(Shape5->colour());
    s.executeCouleur = Colors::toBgr(Shape3->colour());
    s.executeLargeur = wwDBSpinEdit3->value();
    s.executeHachure = Colors::toBgr(Shape6->colour());
    s.afficheSuperf = CheckBox2->isChecked();
    s.superfCouleur = Colors::toBgr(Shape7->colour());
    s.pafCouleur = Colors::toBgr(Shape8->colour());
    s.pafLargeur = wwDBSpinEdit4->value();
    s.pafFond = Colors::toBgr(Shape9->colour());
    s.policeNom = fontName_;
    s.policeTaille = fontSize_;
    s.policeCouleur = Colors::toBgr(fontColour_);
    s.lotVisibleImpression = CheckBox3->isChecked();
    s.sansNumerotationPaf = CheckBox4->isChecked();
    // Without a choice, the value read is written back untouched, even while "--" is displayed.
    s.defautDir = folderChosen_ ? L_default_dir->text() : defautDirRead_;
    // defautDirLine is not edited here: it is always written back as read.
    s.defautDirLine = defautDirLineRead_;
    // The zone is written as its number, so "0" means none was chosen.
    s.zoneMtm = QString::number(wwDBSpinEdit5->value());
    return s;
}

void TConfig_gis::FormActivate()
{
    const QString file = settingsFile();
    // Cleared first, so a missing file leaves no record of an earlier read for FormClose to pass
    // to write.
    fileRead_ = {};
    if (!QFileInfo::exists(file)) return;
    ConfigGis settings;
    QString error;
    // read fills fileRead_, which FormClose later passes to write so that it can report a change
    // made elsewhere.
    const bool read = settings.read(file, &error, &fileRead_);
    fill(settings); // a bad value stops the reading; what was read before it is shown
    if (!read) Messages::show(error);
}

bool TConfig_gis::FormClose()
{
    const ConfigGis settings = values();
    // Zone 0 means none was chosen: nothing is written, and the window closes only if the user
    // agrees.
    if (settings.zone() == 0) {
        return Questions::yes(Questions::Id::CloseMapSettingsWithoutZone);
    }
    QString error;
    // Without a data folder nothing can be written, yet the close is still allowed.
    if (Global_v::Path_geomatique.isEmpty()) {
        Messages::show(QStringLiteral("Le répertoire de données n'est pas défini : les paramètres géomatiques "
                                      "ne peuvent pas être enregistrés."));
        return true;
    }
    bool changedElsewhere = false;
    // Any write error other than a concurrent change keeps the window open so the user can try
    // again.
    if (!settings.write(settingsFile(), &error, &fileRead_, &changedElsewhere)) {
        if (!changedElsewhere) {
            Messages::show(error);
            return false;
        }
        // The other workstation's parameters stay; the user chooses whether to close on them.
        return Questions::yes(Questions::Id::CloseMapSettingsUnsaved, {error});
    }
    return true;
}

void TConfig_gis::DirectoryListBox1Change(const QString& folder)
{
    // An empty path, as from an invalid index, leaves the current choice unchanged.
    if (folder.isEmpty()) return;
    L_default_dir->setText(QDir::toNativeSeparators(folder));
    folderChosen_ = true;
    // The chosen folder takes effect in Global_v::Defaut_dir at once, before any save, and stays
    // even if the write later fails.
    Global_v::Defaut_dir = L_default_dir->text();
}

void TConfig_gis::Button1Click()
{
    // These are working copies; the members change only when chooseFont returns true.
    QFont font(fontName_, fontSize_);
    QColor colour = fontColour_;
    if (!chooseFont(font, colour)) return;
    fontName_ = font.family();
    // pointSize is -1 for a font sized in pixels, and the previous size is then kept.
    fontSize_ = font.pointSize() > 0 ? font.pointSize() : fontSize_;
    fontColour_ = colour;
}

void TConfig_gis::swatchClicked(ColourSwatch* swatch)
{
    const QColor chosen = chooseColour(swatch->colour());
    if (chosen.isValid()) swatch->setColour(chosen);
}

void TConfig_gis::showFolder(const QString& folder)
{
    const QString existing = Paths::findExisting(folder);
    if (existing.isEmpty()) return;
    const QModelIndex index = folders_->index(existing);
    DirectoryListBox1->scrollTo(index);
    // Blocking the signals keeps this programmatic selection from reaching
    // DirectoryListBox1Change, so folderChosen_ stays as fill left it.
    DirectoryListBox1->selectionModel()->blockSignals(true);
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->selectionModel()->blockSignals(false);
}

void TConfig_gis::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormActivate runs only on the first show; hiding and showing the dialog again does not
    // reread the file.
    if (activated_) return;
    activated_ = true;
    FormActivate();
}

void TConfig_gis::closeEvent(QCloseEvent* event)
{
    // Once done has set closing_, a later close event is accepted without FormClose running again.
    if (closing_ || FormClose()) {
        event->accept();
    } else {
        // An ignored event keeps the dialog open after a refused or failed save.
        event->ignore();
    }
}

void TConfig_gis::done(int result)
{
    // Escape and the dialog buttons end here too: the file is written however the window closes.
    if (!closing_ && !FormClose()) return;
    // closing_ is set before QDialog::done so that no close path that follows saves again.
    closing_ = true;
    QDialog::done(result);
}
