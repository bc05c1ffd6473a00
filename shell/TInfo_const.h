#pragma once
// The constants window: the company's identification (constant), the agencies (agence) and the
// programme/envelope pairs (Programme), edited directly on the data module's datasets. The
// instance made at start-up is never shown; each menu command shows a new one modally.
#include <QDialog>

class DatasetCatalogue;
class QLineEdit;
class QTableView;

class TInfo_const : public QDialog {
    Q_OBJECT
public:
    // catalogue: the data module's datasets (DataModule1 when null).
    explicit TInfo_const(QWidget* parent = nullptr, DatasetCatalogue* catalogue = nullptr);

    // Opens the three tables (nothing without an open main database).
    void FormCreate();
    // Posts what is typed in the three tables and closes them; false (message shown) when a row
    // is refused: the window stays open.
    bool FormClose();

    // Agency grid columns: field, width in characters, title.
    struct Column {
        const char* field;
        int width;
        const char* title;
    };
    static const QVector<Column>& agencyColumns();

    QTableView* agencyGrid() const { return agencyGrid_; }
    QTableView* programmeGrid() const { return programmeGrid_; }
    QLineEdit* companyEdit(const QString& field) const;

public slots:
    // Closing (the title bar's button, Escape) goes through FormClose.
    void reject() override;

private:
    DatasetCatalogue* catalogue_;
    QTableView* agencyGrid_ = nullptr;
    QTableView* programmeGrid_ = nullptr;
    QList<QLineEdit*> companyEdits_;
};

extern TInfo_const* Info_const;
