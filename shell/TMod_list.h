#pragma once
// The choice-list window: the tree of every pick list with its grid and keyword texts, and the
// maintenance page (lot recoding, stock-code import, invoice renumbering). The lists are the data
// module's datasets; the work is done by ChoiceListEditor and ReferenceMaintenance.
#include <QDialog>
#include <functional>
#include <memory>

#include "shell/reference/ChoiceListEditor.h"

class DatasetCatalogue;
class DatasetModel;
class DbNavigator;
class QButtonGroup;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

class TMod_list : public QDialog {
    Q_OBJECT
public:
    explicit TMod_list(QWidget* parent = nullptr, DatasetCatalogue* catalogue = nullptr);
    ~TMod_list() override;

    void FormCreate();
    // Leaves the list as closing does; false (message shown) keeps the window open.
    bool FormClose();
    // Loads the list of a tree item (a folder keeps the current list).
    void TreeView1Click(QTreeWidgetItem* item);
    // Selects the node of a list code and loads it as a click would.
    bool selectList(int code);
    void SpeedButton1Click();   // recoding
    void SpeedButton2Click();   // stock-code import
    void SpeedButton4Click();   // keyword-list print
    void wwDBLookupCombo1CloseUp(int index);
    void SpeedButton6Click();   // invoice renumbering

    // The stock file dialog (replaceable for tests): the chosen path, "" when cancelled.
    std::function<QString()> chooseStockFile;
    // The data root's folder where the stock dialog opens.
    static QString stockDialogFolder();
    // The stock file dialog: "Stock*.dbf" whatever the letters' case, opened on the data root.
    static QFileDialog* createStockDialog(QWidget* parent);

    const ChoiceListEditor& editor() const { return editor_; }
    QTreeWidget* TreeView1 = nullptr;
    QTableView* wwDBGrid1 = nullptr;
    QPlainTextEdit* memoFrancais = nullptr;
    QPlainTextEdit* memoAnglais = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QTabWidget* pages = nullptr;
    QButtonGroup* Choix_de_modification = nullptr;
    QLineEdit* Ancien_code = nullptr;
    QLineEdit* Nouveau_code = nullptr;
    QComboBox* wwDBLookupCombo1 = nullptr;
    QLineEdit* Edit1 = nullptr;

public slots:
    void reject() override;

private:
    void buildListPage(QWidget* page);
    void buildOperationsPage(QWidget* page);
    void showLoadedList();
    void fillInvoices();
    QTreeWidgetItem* itemOf(int code) const;

    DatasetCatalogue* catalogue_;
    ChoiceListEditor editor_;
    std::unique_ptr<DatasetModel> model_;
    DbNavigator* navigator_ = nullptr;
    QTabWidget* memos_ = nullptr;
    QTreeWidgetItem* shownItem_ = nullptr;
};

extern TMod_list* Mod_list;
