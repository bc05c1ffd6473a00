/*
 * Builds the borderless theme panel, where a drive list and a folder tree over the file system
 * feed a list of the files matching the mask in Edit1. InitOpen_file sets the mode, picks the
 * start folder and shows the panel. setFolder points the tree at a folder and refills the file
 * list. Button1Click hands the chosen files to the addTheme and findLayers callbacks, or in export
 * mode records the projection. closePanel stores the folder in Global_v::Defaut_dir and calls
 * closed. While revealFolder_ is true, each change of the background-read folder model queues a
 * new centring on the shown folder.
 */
#include "map/TF_gestion_theme.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "map/LayerFiles.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "shell/Global_v.h"

TF_gestion_theme* F_gestion_theme = nullptr;

namespace {

// The projections the export mode offers, with their EPSG codes.
struct Projection {
    QString name;
    int epsg;
};

// Zone n gets 32180 + n, so zone 1 gives 32181 and zone 10 gives 32190. WGS 84 with 4326 comes
// last, making eleven entries in the order the combo shows them.
QList<Projection> projections()
{
    QList<Projection> list;
    for (int zone = 1; zone <= 10; ++zone)
        list.append({QStringLiteral("NAD83 / MTM zone %1").arg(zone), 32180 + zone});
    list.append({QStringLiteral("WGS 84"), 4326});
    return list;
}

} // namespace

TF_gestion_theme::TF_gestion_theme(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("F_gestion_theme"));
    setWindowTitle(QStringLiteral("Ajout de themes"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(Panel1);
    auto* grid = new QGridLayout(Panel1);

    DriveComboBox1 = new QComboBox(Panel1);
    // Only volumes that are valid and ready are offered, each by its root path, which setFolder
    // then receives when the user activates it.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) DriveComboBox1->addItem(volume.rootPath());
    folders_ = new QFileSystemModel(this);
    // Only folders, without "." and "..", so the tree lists folders alone; setting the root path
    // starts the background reading that the connections below follow.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(Panel1);
    DirectoryListBox1->setModel(folders_);
    DirectoryListBox1->setHeaderHidden(true);
    // Every column after the name is hidden, so the tree shows folder names only.
    for (int column = 1; column < folders_->columnCount(); ++column) DirectoryListBox1->hideColumn(column);
    Edit1 = new QLineEdit(QStringLiteral("*.shp"), Panel1);
    FileListBox1 = new QListWidget(Panel1);
    // Extended selection lets Ctrl and Shift pick several files, which selectedFiles returns and
    // Button1Click adds one by one.
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Label1 = new QLabel(QStringLiteral("Bloc actif"), Panel1);
    E_bloc_actif = new QLineEdit(QStringLiteral("01"), Panel1);
    Label_proj = new QLabel(QStringLiteral("Projection"), Panel1);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->hide();
    auto* group = new QGroupBox(QStringLiteral("Type de theme"), Panel1);
    auto* groupLayout = new QVBoxLayout(group);
    for (const char* kind : {"Point", "Ligne", "Polygone"}) groupLayout->addWidget(new QRadioButton(QLatin1String(kind), group));
    RadioGroup1 = group;
    RadioGroup1->hide();
    Button1 = new QPushButton(QStringLiteral("Ajouter"), Panel1);
    Button2 = new QPushButton(QStringLiteral("Retour"), Panel1);

    int row = 0;
    grid->addWidget(DriveComboBox1, row++, 0, 1, 2);
    grid->addWidget(DirectoryListBox1, row++, 0, 1, 2);
    grid->addWidget(Edit1, row++, 0, 1, 2);
    grid->addWidget(FileListBox1, row++, 0, 1, 2);
    grid->addWidget(Label1, row, 0);
    grid->addWidget(E_bloc_actif, row++, 1);
    grid->addWidget(Label_proj, row, 0);
    grid->addWidget(ComboBox1, row++, 1);
    grid->addWidget(RadioGroup1, row++, 0, 1, 2);
    grid->addWidget(Button1, row, 0);
    grid->addWidget(Button2, row, 1);
    // The folder tree (row 1) and the file list (row 3) share the spare height in a 2 to 3 ratio.
    grid->setRowStretch(1, 2);
    grid->setRowStretch(3, 3);

    // The folders are read in the background and sorted as they come: the list keeps the folder
    // shown in sight until the user moves in it.
    const auto keepInSight = [this] {
        // The centring is deferred to the event loop so that the model has finished its change.
        // The flag is tested again when the timer fires because a press or scroll may have cleared
        // it in between.
        if (revealFolder_) QTimer::singleShot(0, this, [this] { if (revealFolder_) revealFolder(); });
    };
    connect(folders_, &QFileSystemModel::directoryLoaded, this, keepInSight);
    connect(folders_, &QAbstractItemModel::layoutChanged, this, keepInSight);
    connect(folders_, &QAbstractItemModel::rowsInserted, this, keepInSight);
    // Any press in the tree or scroll action by the user stops the automatic centring for good,
    // until the next InitOpen_file sets the flag again.
    connect(DirectoryListBox1, &QTreeView::pressed, this, [this] { revealFolder_ = false; });
    connect(DirectoryListBox1->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { revealFolder_ = false; });
    connect(DriveComboBox1, &QComboBox::textActivated, this, &TF_gestion_theme::setFolder);
    connect(DirectoryListBox1, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { setFolder(folders_->filePath(index)); });
    connect(Edit1, &QLineEdit::returnPressed, this, &TF_gestion_theme::refreshFiles);
    connect(Button1, &QPushButton::clicked, this, &TF_gestion_theme::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_gestion_theme::Button2Click);
    // FormCreate fills the projection combo. The panel stays hidden until InitOpen_file shows it.
    FormCreate();
    hide();
}

void TF_gestion_theme::FormCreate()
{
    for (const Projection& p : projections()) ComboBox1->addItem(p.name, p.epsg);
    // No projection is selected at first, so an export with no choice leaves
    // Global_v::Code_epsg_choisi as it was.
    ComboBox1->setCurrentIndex(-1);
}

void TF_gestion_theme::setFolder(const QString& folder)
{
    const QString existing = Paths::findExisting(Paths::native(folder));
    // A folder that is missing or is not a directory is ignored, leaving folder_ and the file list
    // unchanged. An empty start from InitOpen_file ends here.
    if (existing.isEmpty() || !QFileInfo(existing).isDir()) return;
    // The absolute form is kept because the model is asked for its index by path, here and in
    // revealFolder.
    folder_ = QDir(existing).absolutePath();
    const QModelIndex index = folders_->index(folder_);
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->scrollTo(index);
    refreshFiles();
}

QStringList TF_gestion_theme::listedFiles() const
{
    // With no folder chosen yet, the list is empty rather than the working directory's files.
    if (folder_.isEmpty()) return {};
    QDir dir(folder_);
    // No case-sensitivity flag: "*.shp" also lists "LOTS.SHP".
    dir.setNameFilters(Edit1->text().split(';', Qt::SkipEmptyParts));
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

QStringList TF_gestion_theme::selectedFiles() const
{
    QStringList files;
    for (int i = 0; i < FileListBox1->count(); ++i)
        if (FileListBox1->item(i)->isSelected()) files << FileListBox1->item(i)->text();
    return files;
}

void TF_gestion_theme::refreshFiles()
{
    // Clearing first keeps files of the previous folder or mask from staying listed.
    FileListBox1->clear();
    FileListBox1->addItems(listedFiles());
}

void TF_gestion_theme::InitOpen_file(const QString& Mode)
{
    mode_ = Mode;
    if (Mode == QLatin1String("SHP")) {
        Edit1->setText(LayerFiles::AddableMask);
        Button1->setText(QStringLiteral("Ajouter"));
        ComboBox1->hide();
    } else if (Mode == QLatin1String("EXP")) {
        Edit1->setText(QStringLiteral("*.shp"));
        Button1->setText(QStringLiteral("Exporter"));
        ComboBox1->show();
    }
    // Without a default folder, the map's own folder: the layers are there.
    QString start;
    // The first candidate that names an existing folder wins: the default folder, then the project
    // path, then the geomatique path, then the home folder. Empty candidates are skipped without a
    // lookup.
    for (const QString& folder : {Global_v::Defaut_dir, Global_v::Path_projet, Global_v::Path_geomatique, QDir::homePath()}) {
        start = folder.isEmpty() ? QString() : Paths::findExisting(Paths::native(folder));
        if (!start.isEmpty() && QFileInfo(start).isDir()) break;
    }
    setFolder(start);
    show();
    raise();
    // The folder shown in the middle of the list once the list has its size and the folders
    // above it are read.
    revealFolder_ = true;
    // The first centring runs after show, once the list has its size.
    QTimer::singleShot(0, this, [this] { revealFolder(); });
}

void TF_gestion_theme::revealFolder()
{
    if (folder_.isEmpty()) return;
    const QModelIndex index = folders_->index(folder_);
    // Each ancestor is expanded so that the row of the shown folder exists in the view before it
    // is scrolled to.
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) DirectoryListBox1->expand(above);
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TF_gestion_theme::Button1Click()
{
    if (mode_ == QLatin1String("SHP")) {
        const QStringList files = selectedFiles();
        for (int i = 0; i < files.size(); ++i) {
            // With no addTheme set, the first file counts as refused. The loop stops at the first
            // refusal, and the files added before it stay.
            if (addTheme && addTheme(folder_, files.at(i))) continue;
            // The refusal itself has been shown; with several files the user must know which stayed out.
            if (files.size() > 1)
                Messages::show(QStringLiteral("Les fichiers suivants n'ont pas été ajoutés : %1")
                                   .arg(files.mid(i).join(QStringLiteral(", "))));
            break;
        }
        // The role scan, the refresh of the list and the closing happen even when a file was
        // refused.
        if (findLayers) findLayers();
        refreshFiles();
        closePanel();
        return;
    }
    if (mode_ == QLatin1String("EXP")) {
        // The EPSG code stored is the one kept as item data by FormCreate, for example 32183 for
        // MTM zone 3.
        if (ComboBox1->currentIndex() >= 0) Global_v::Code_epsg_choisi = ComboBox1->currentData().toInt();
        // A mask still at its starting "*.shp" counts as no theme name. The panel stays open in
        // export mode.
        if (Edit1->text() == QLatin1String("*.shp")) Messages::show(QStringLiteral("Vous devez inscrire un nom de theme"));
    }
}

void TF_gestion_theme::Button2Click() { closePanel(); }

void TF_gestion_theme::closePanel()
{
    // The folder is kept as the first candidate for the next InitOpen_file.
    Global_v::Defaut_dir = folder_;
    // Clearing the flag stops pending centrings from scrolling a hidden panel.
    revealFolder_ = false;
    hide();
    if (closed) closed();
}
