/*
 * Runs every catalogue report through ReportCatalogue with this window as its screens.
 * InitRapports gathers settings from Global_v and a connection, packs the arguments into a
 * CatalogueRequest and keeps the outcome for lastOutcome; the catalogue calls design, preview or
 * programming back on this object. Programming shows the works programming statement in a modal
 * grid, applies a programme, a budget envelope and a unit count to the selected rows through
 * WorksProgramming, and reloads the grid.
 */
#include "reports/TRapports.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/DatasetSql.h"
#include "platform/Messages.h"
#include "platform/NameOrder.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"
#include "reports/TemplateDesigner.h"
#include "reports/WorksProgramming.h"
#include "shell/Global_v.h"
#include "shell/TDataModule1.h"
#include "shell/TF_main.h"

TRapports* Rapports = nullptr;

TRapports::TRapports(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Rapports"));
    setWindowTitle(QStringLiteral("Kaldo Forestier - Programmation des travaux"));
    Rapports = this;
}

void TRapports::InitRapports(QObject*, const QString& Choix_rap, const QString& Mrequete, const QString& Mtravaux,
                             const QString& Mtitre, const QString& Mordre, const QString& Metat, const QString& Mprog,
                             const QString& Menv_b, bool Ok_archive, const QString& Autre_rtm)
{
    CatalogueSettings settings;
    // A database set through setDatabase wins; otherwise the data module's main connection, or an
    // invalid connection when there is no data module.
    settings.db = db_.isValid() ? db_ : (DataModule1 ? DataModule1->ADOConnection_kaldo() : QSqlDatabase());
    settings.dataRoot = Global_v::Path_geomatique;
    settings.imagesRoot = Global_v::Path_images;
    settings.administrator = Global_v::Mode_administrateur;
    settings.mapResult = Global_v::Resultat_carte;
    settings.selectionKey = Global_v::Cle_session;
    settings.layers = {Global_v::Layer_lot, Global_v::Layer_peuplement, Global_v::Layer_prescription,
                       Global_v::Layer_travaux};
    // The arguments go in the order the CatalogueRequest braces take them, so reordering either
    // side swaps report parameters.
    const CatalogueRequest request{Choix_rap, Mrequete, Mtravaux, Mtitre, Mordre, Metat, Mprog, Menv_b, Ok_archive,
                                   Autre_rtm};
    // Without a layer of its own, the main window's map shows the result.
    MapResultLayer* map = map_ ? map_ : (settings.mapResult && F_main ? F_main->resultLayer() : nullptr);
    // The outcome is kept for lastOutcome; the catalogue reaches this window through the design,
    // preview and programming overrides.
    outcome_ = ReportCatalogue(settings).run(request, *this, map);
}

void TRapports::design(const CataloguePrint& print)
{
    // The designer gets the print's read stamp, so its save is checked against the template as
    // this print read it.
    TemplateDesigner designer(print.answer().templatePath, print.document(), print.templateRead(),
                              print.createDataSource(),
                              parentWidget());
    designer.exec();
}

void TRapports::preview(const CataloguePrint& print)
{
    QString error;
    std::unique_ptr<RenderedReport> pages = print.render(&error);
    if (!pages) {
        Messages::show(error);
        return;
    }
    // The print callback captures print by reference, which holds because the modal exec below
    // returns before this method does.
    ReportPreview dialog(print.title(), std::move(pages), [&print](QPrinter& p) { return print.printOn(p); },
                         parentWidget());
    dialog.exec();
}

void TRapports::programming(const ConditionText::Bound& statement)
{
    Dataset* prog = DataModule1 ? DataModule1->wwSql_prog : nullptr;
    if (!prog) return;
    // The dataset binds named values: the statement's "?" become :P1, :P2, …
    QString sql;
    // For example "... WHERE Program = ? AND Lot = ?" becomes "... WHERE Program = :P1 AND Lot =
    // :P2".
    int n = 0;
    for (const QChar c : statement.text) sql += c == '?' ? QStringLiteral(":P%1").arg(++n) : QString(c);
    // Any failure closing, preparing, opening or positioning the dataset shows one message and no
    // window opens.
    try {
        prog->close();
        prog->setSql(sql);
        // values[i] is bound to P(i+1), so the i-th value fills the i-th question mark.
        for (int i = 0; i < statement.values.size(); ++i) prog->setParam(QStringLiteral("P%1").arg(i + 1), statement.values[i]);
        prog->open();
        prog->first();
    } catch (const DatasetError& e) {
        Messages::show(QStringLiteral("La programmation des travaux ne peut pas être lue : ") + e.text);
        return;
    }
    QDialog window(parentWidget());
    window.setWindowTitle(windowTitle());
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new QHBoxLayout;
    auto* programme = new QComboBox(&window);
    programme->setObjectName(QStringLiteral("Edit_prog"));
    auto* envelope = new QComboBox(&window);
    envelope->setObjectName(QStringLiteral("Env_budg"));
    envelope->setEditable(true);
    auto* units = new QLineEdit(QStringLiteral("0"), &window);
    units->setObjectName(QStringLiteral("Edit_sup"));
    auto* apply = new QPushButton(QStringLiteral("Programmer"), &window);
    apply->setObjectName(QStringLiteral("SpeedButton1"));
    // Both lists come from the choice dictionary on the dataset's own connection; a failing query
    // shows its error and leaves only that list unfilled.
    for (auto [box, dictionary] : {std::pair{programme, "PROGRAM"}, std::pair{envelope, "ENV_BUDG"}}) {
        QSqlQuery q(prog->database());
        try {
            DatasetSql::runPositional(q,
                                      QStringLiteral("SELECT Description FROM Liste_choix_dict WHERE Dictionnaire = ? "
                                                     "ORDER BY Description " NAME_ORDER_COLLATE),
                                      {QString::fromLatin1(dictionary)});
            while (q.next()) box->addItem(q.value(0).toString());
        } catch (const DatasetError& e) {
            Messages::show(e.text);
        }
    }
    // The envelope is editable, so a value outside the dictionary can be typed; it starts empty
    // while the programme shows its first entry.
    envelope->setCurrentText(QString());
    panel->addWidget(new QLabel(QStringLiteral("Programmation :"), &window));
    panel->addWidget(programme, 1);
    panel->addWidget(new QLabel(QStringLiteral("Enveloppe budgétaire:"), &window));
    panel->addWidget(envelope, 1);
    panel->addWidget(new QLabel(QStringLiteral("Unités programmées"), &window));
    panel->addWidget(units);
    panel->addWidget(apply);
    layout->addLayout(panel);
    // Kept in grid_ for the dialog's lifetime; reset at the end when the dialog and its grid go
    // away.
    grid_ = new QTableView(&window);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* model = new DatasetModel(prog, grid_);
    // The lines read by their French captions; the keys the update needs stay out of sight.
    static const std::pair<const char*, const char*> captions[] = {
        {"Nom_prod", "Propriétaire"},    {"No_prop", "No prop."},      {"No_presc", "Prescription"},
        {"PNo_parc", "Parcelle"},        {"Code_act", "Code act."},     {"Code_trav", "Code trav."},
        {"Superf_p", "Superficie"},      {"S_program", "Unités prog."}, {"Program", "Programmation"},
        {"Env_budget", "Enveloppe"},     {"Unite_c", "Unité cad."},     {"Rang", "Rang"},
        {"Lot", "Lot"}};
    for (const auto& [field, caption] : captions) model->setHeaderCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
    grid_->setModel(model);
    grid_->horizontalHeader()->setStretchLastSection(true);
    QTableView* grid = grid_;
    const auto arrange = [grid, model] { // again after each reopening, which resets the header
        for (const char* key : {"Code_int", "Id_prop", "ID"}) {
            const int column = model->columnOf(QString::fromLatin1(key));
            if (column >= 0) grid->setColumnHidden(column, true);
        }
        grid->resizeColumnsToContents();
    };
    arrange();
    layout->addWidget(grid_);
    QObject::connect(apply, &QPushButton::clicked, &window, [=] {
        // No_presc and Id_prop are optional in the statement: when missing, the line carries an
        // empty string instead.
        const bool prescribed = prog->fieldIndex(QStringLiteral("No_presc")) >= 0;
        QList<WorksProgramming::Line> lines;
        // Each selected model row is used as the dataset's record position before its fields are
        // read.
        for (const QModelIndex& index : grid_->selectionModel()->selectedRows()) {
            prog->setRecNo(index.row());
            // Each line holds, in order, the prescription, the owner key, Code_int and the surface
            // value.
            lines.append({prescribed ? prog->field(QStringLiteral("No_presc")).asString() : QString(),
                          prog->fieldIndex(QStringLiteral("Id_prop")) >= 0 ? prog->field(QStringLiteral("Id_prop")).asString()
                                                                         : QString(),
                          prog->field(QStringLiteral("Code_int")).asString(), prog->field(QStringLiteral("Superf_p")).value()});
        }
        QString error;
        try {
            // The texts go as typed; on refusal or error the message shows and the selection stays
            // for another try.
            if (!WorksProgramming::apply(prog->database(), lines,
                                         {programme->currentText(), envelope->currentText(), units->text()}, &error)) {
                Messages::show(error);
                return;
            }
        } catch (const DatasetError& e) {
            Messages::show(QStringLiteral("La programmation n'a pas été enregistrée : ") + e.text);
            return;
        }
        // After success the dataset is reopened so the grid shows the stored programming, then the
        // keys are hidden again.
        grid_->clearSelection();
        prog->close();
        prog->open();
        arrange();
    });
    window.resize(1000, 600);
    window.exec();
    grid_ = nullptr;
}
