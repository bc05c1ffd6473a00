#pragma once
// "Information sur la selection": the shapes found by the information tool, by layer, and the
// attributes of one of them in an editable grid. The window only shows and collects; the main
// window finds the shapes, fills the grid and saves (SelectionInfo). A value typed is in the grid
// as soon as it is typed; leaving the shape shown (another shape of the tree, the window closed, a
// new search) with values typed and not saved asks first, as a record sheet does.
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>

class QPushButton;
class QTableWidget;
class QTreeWidget;

class TForm_sel : public QWidget {
    Q_OBJECT
public:
    explicit TForm_sel(QWidget* parent = nullptr);

    // The tree anew: one node per layer, one child per shape identifier.
    void showFound(const QList<QPair<QString, QVector<qint64>>>& found);
    // The grid: one row per field, its name and value; the values of the fixed fields cannot be
    // edited.
    void showRows(const QList<QPair<QString, QString>>& rows, const QStringList& fixed = {});
    // The value column, one text per field row.
    QStringList values() const;
    // Puts texts into the value column as if typed (the shape's rows stay those shown).
    void setValues(const QStringList& texts);
    // Whether a value differs from the one shown.
    bool isModified() const;
    // Shows no shape: empty grid, nothing to save.
    void clearShown();
    // With values typed and not saved: "Enregistrer les modifications ?" Oui saves them (true once
    // saved, false when the save was refused and they stay), Non puts back the values shown (true),
    // Annuler keeps them (false). True at once without typed values.
    bool settleTyped();
    // The shape shown last (set by the main window or a tree click).
    void setShown(const QString& layer, qint64 id);
    QString shownLayer() const { return layer_; }
    qint64 shownId() const { return id_; }

    // A feature node clicked: its layer and identifier (a layer node does nothing).
    void TreeView1Click();
    // "Sauvegarder les modifications".
    void Button1Click();

    std::function<void(const QString& layer, qint64 id)> featureChosen;
    // Answers whether the values were saved (a refusal has told the user why).
    std::function<bool(const QString& layer, qint64 id, const QStringList& values)> saveRequested;

    QTreeWidget* TreeView1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QStringList shownValues_;
    QString layer_;
    qint64 id_ = -1;
};

extern TForm_sel* Form_sel;
