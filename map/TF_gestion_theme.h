#pragma once
// The theme panel: a borderless panel docked over the left area of the main window, through
// which the user picks layer files to add to the map. Created hidden at start-up.
#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeView;

class TF_gestion_theme : public QWidget {
    Q_OBJECT
public:
    explicit TF_gestion_theme(QWidget* parent = nullptr);

    // Prepares and shows the panel: "SHP" adds layer files, "EXP" asks a projection and a name.
    void InitOpen_file(const QString& Mode);
    // Carries out the mode.
    void Button1Click();
    // "Retour".
    void Button2Click();

    QString mode() const { return mode_; }
    // The folder the lists show.
    QString folder() const { return folder_; }
    void setFolder(const QString& folder);
    // Files of the folder that match the mask of Edit1 (letter case ignored), sorted.
    QStringList listedFiles() const;
    QStringList selectedFiles() const;

    // What the "SHP" mode does with each chosen file, in list order (false stops at that file;
    // the layers added before it stay), then once at the end: the main window's theme addition
    // and role scan.
    std::function<bool(const QString& dir, const QString& file)> addTheme;
    std::function<void()> findLayers;
    // Once the panel is closed (by either button).
    std::function<void()> closed;

    QComboBox* DriveComboBox1;
    QTreeView* DirectoryListBox1;
    QLineEdit* Edit1;
    QListWidget* FileListBox1;
    QLabel* Label1;
    QLineEdit* E_bloc_actif;
    QLabel* Label_proj;
    QComboBox* ComboBox1;
    QWidget* RadioGroup1;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    void FormCreate();
    void refreshFiles();
    void closePanel();
    // Scrolls the folder list to the folder shown.
    void revealFolder();

    QFileSystemModel* folders_;
    QString folder_;
    QString mode_;
    bool revealFolder_ = false;  // until the folders above the one shown are read
};

extern TF_gestion_theme* F_gestion_theme;
