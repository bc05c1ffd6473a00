#pragma once
// The map settings window: shows Config_gis.ini and writes it back when closed. Created anew by
// its menu item, shown modally, freed when closed.
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <functional>

#include "map/ConfigGis.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeView;

// A colour swatch: a shape whose brush colour is the setting; a click offers the colour dialog.
class ColourSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColourSwatch(QWidget* parent = nullptr);
    QColor colour() const { return colour_; }
    void setColour(const QColor& colour);
signals:
    void clicked();
protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
private:
    QColor colour_ = Qt::white;
};

class TConfig_gis : public QDialog {
    Q_OBJECT
public:
    explicit TConfig_gis(QWidget* parent = nullptr);

    // <Path_geomatique>Config_gis.ini, whatever the letter case of the existing file.
    static QString settingsFile();

    // Fills the controls from the file (design values when there is none).
    void FormActivate();
    // Writes the file. False, the window staying open, when the user goes back to choose the
    // missing MTM zone or the file cannot be written.
    bool FormClose();

    void fill(const ConfigGis& settings);
    ConfigGis values() const;

    // The colour and font dialogs; tests replace them. A colour answer that is not valid, or
    // false from the font dialog, means the user cancelled.
    std::function<QColor(const QColor& initial)> chooseColour;
    std::function<bool(QFont& font, QColor& colour)> chooseFont;

    // Folder list change: the label shows the folder and Defaut_dir follows at once.
    void DirectoryListBox1Change(const QString& folder);
    void Button1Click();

    ColourSwatch *Shape1, *Shape2, *Shape3, *Shape4, *Shape5, *Shape6, *Shape7, *Shape8, *Shape9;
    QSpinBox *wwDBSpinEdit1, *wwDBSpinEdit2, *wwDBSpinEdit3, *wwDBSpinEdit4, *wwDBSpinEdit5;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4;
    QPushButton* Button1;
    QLabel* L_default_dir;
    QComboBox* DriveComboBox1;
    QTreeView* DirectoryListBox1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void swatchClicked(ColourSwatch* swatch);
    void showFolder(const QString& folder);

    QFileSystemModel* folders_;
    QString fontName_;
    int fontSize_ = 10;
    QColor fontColour_ = Qt::black;
    QString defautDirRead_, defautDirLineRead_;
    SharedFile::Stamp fileRead_; // Config_gis.ini as shown: another workstation's save since is kept
    bool folderChosen_ = false; // the user picked a folder in the list
    bool activated_ = false;
    bool closing_ = false;
};

extern TConfig_gis* Config_gis;
