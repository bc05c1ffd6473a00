#pragma once
// What every record rule shares: the catalogue's datasets by name, the context, and the small
// database helpers the rules are written with.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "platform/Messages.h"
#include "shell/rules/RuleContext.h"

class Dataset;
class DatasetCatalogue;

class Rules {
public:
    Rules(DatasetCatalogue& catalogue, RuleContext& context) : catalogue_(catalogue), context_(context) {}

    RuleContext& context() const { return context_; }
    // The dataset of that name, or nullptr when the catalogue has none.
    Dataset* find(const QString& name) const;
    // The dataset of that name; throws DatasetError when the catalogue has none.
    Dataset& get(const QString& name) const;

    bool administrateur() const;
    // Parent records being edited or inserted (context first, else the dataset's state).
    bool peuplementEnEdition() const;
    bool prescriptionEnEdition() const;
    bool rapportEnEdition() const;

    // A column of the current row of another dataset, "" when it is closed, empty or lacks it.
    QString current(const QString& dataset, const QString& field) const;

private:
    bool editing(const std::optional<bool>& override, const QString& dataset) const;
    DatasetCatalogue& catalogue_;
    RuleContext& context_;
};

namespace RuleSupport {

// Shows the message and cancels the operation under way.
[[noreturn]] void refuse(const QString& message);

// Messages shown while an object of this class lives wait until it goes, so that no workstation
// is kept waiting behind a message box while a transaction holds the database. Questions are
// asked at once.
class DeferredMessages {
public:
    DeferredMessages();
    ~DeferredMessages();
    DeferredMessages(const DeferredMessages&) = delete;
    DeferredMessages& operator=(const DeferredMessages&) = delete;
private:
    Messages::Sink previous_;
    QStringList pending_;
};

// The highest whole number among the values of column in the rows of table where the
// conditions hold ({column: value} compared for equality), ignoring values that are not whole
// numbers; nullopt when there is none.
std::optional<qlonglong> highestNumber(const QSqlDatabase& db, const QString& table, const QString& column,
                                       const QVariantMap& conditions = {});

// Number of rows of table where the conditions hold.
qlonglong countRows(const QSqlDatabase& db, const QString& table, const QVariantMap& conditions);

// Whether the record being edited (not a new one) is no longer in table: another workstation
// deleted it since it was read. keys: its key columns, found by the values they were read with.
bool deletedMeanwhile(const Dataset& ds, const QString& table, const QStringList& keys);

// Deletes the rows of table where the conditions hold; answers how many.
int deleteRows(const QSqlDatabase& db, const QString& table, const QVariantMap& conditions);

// Refuses (message shown) a negative value of field, or one with more decimals than the figure of
// its column in table takes, naming it by caption as the user sees it. An empty value passes.
void requireAmount(Dataset& ds, const char* table, const char* field, const QString& caption);

// Re-reads an open dataset that is not being edited, after its rows were changed by SQL.
void reread(Dataset* ds);

} // namespace RuleSupport
