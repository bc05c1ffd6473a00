/*
 * Edits the company identification, the agencies and the programme pairs directly on the
 * catalogue's "Constante", "wwAgence" and "Programme" datasets. The constructor lays out the
 * widgets, binds each part only when its dataset exists, and then calls FormCreate, which opens
 * the tables and sizes the grid columns. Closing goes through reject and FormClose. FormClose
 * settles pending edits table by table and closes the datasets only when all three settle.
 */
#include "shell/TInfo_const.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/FieldLink.h"
#include "platform/Messages.h"
#include "shell/TDataModule1.h"
#include "shell/reference/ReferenceGrid.h"
#include "shell/reference/PendingEdit.h"

TInfo_const* Info_const = nullptr;

// Built once, on the first call. The vector order is the grid's column order. The same table goes
// through gridColumns both in the constructor and again in FormCreate.
const QVector<TInfo_const::Column>& TInfo_const::agencyColumns()
{
    static const QVector<Column> columns = {
        {"CONS_FOR", 7, "Conseiller"},
        {"CODE", 6, "Agence"},
        {"NO_AGENCE", 9, "No. officiel"},
        {"PROGRAMME", 12, "Aide regroupée"},
        {"NOM_AGENCE", 34, "Nom"},
        {"ADR_AGENCE", 30, "Adresse"},
        {"VIL_AGENCE", 30, "Ville"},
        {"COD_AGENCE", 10, "Code postal"},
        {"REGION_ADM", 6, "Région"},
        {"NO_FACTURE", 10, "No. facture"},
        {"ACTIF_FACT", 3, "Actif"},
        {"NEXT_PRESC", 22, "Prochain no. de prescription"},
        {"NEXT_ENVOI", 6, "Prochain envoi"},
        {"ACTIF_PRES", 3, "Actif"},
        {"CHEMIN_MRN", 40, "Fichiers du SIGGA"},
        {"CHEMIN_DBF", 40, "Fichiers du Système"},
    };
    return columns;
}

// Field names go through Latin-1, but titles go through UTF-8 because they carry accented letters
// such as "Région".
static QVector<ChoiceLists::GridColumn> gridColumns(const QVector<TInfo_const::Column>& columns)
{
    QVector<ChoiceLists::GridColumn> out;
    for (const auto& c : columns) out.append({QLatin1String(c.field), c.width, QString::fromUtf8(c.title)});
    return out;
}

// The programme grid has two fixed columns: envelope first, then programme.
static QVector<ChoiceLists::GridColumn> programmeColumns()
{
    return {{"ENV_BUDGET", 9, "Env.Budg."}, {"PROGRAMME", 4, "Pr."}};
}

// A null catalogue, or a name it lacks, gives null. Every caller tests the result, so a missing
// table only leaves its part of the window unbound.
static Dataset* datasetOf(DatasetCatalogue* catalogue, const char* name)
{
    return catalogue ? catalogue->dataset(QLatin1String(name)) : nullptr;
}

TInfo_const::TInfo_const(QWidget* parent, DatasetCatalogue* catalogue)
    : QDialog(parent), catalogue_(catalogue ? catalogue : DataModule1)
{
    setObjectName(QStringLiteral("Info_const"));
    setWindowTitle(QStringLiteral("Kaldo Forestier - Gestion des constantes"));
    auto* layout = new QVBoxLayout(this);

    auto* company = new QGroupBox(QStringLiteral("Information sur l'entreprise"), this);
    auto* form = new QFormLayout(company);
    // The first string of each pair is the field name. It becomes the edit's object name, and both
    // the binding below and companyEdit find the field through that name.
    const char* companyFields[][2] = {
        {"NOM_CIE", "Nom"},
        {"ADRESSE", "Adresse"},
        {"CODE_POSTE", "Code postal"},
        {"TELEPHONE", "Téléphone"},
        {"NOM_TRANS", "Ingénieur forestier accrédité (transmission)"},
        {"NOM_RECL", "Ingénieur forestier accrédité (réclamation)"},
    };
    for (const auto& f : companyFields) {
        auto* edit = new QLineEdit(company);
        edit->setObjectName(QLatin1String(f[0]));
        form->addRow(QString::fromUtf8(f[1]), edit);
        companyEdits_ << edit;
    }

    auto* passwords = new QGroupBox(QStringLiteral("Mots de passe"), this);
    auto* passwordForm = new QFormLayout(passwords);
    // These rows are disabled and kept in no member, so nothing binds, reads or writes them.
    for (const char* who : {"Administrateur", "Utilisateur"}) {
        auto* edit = new QLineEdit(passwords);
        edit->setEchoMode(QLineEdit::Password);
        edit->setEnabled(false);
        passwordForm->addRow(QLatin1String(who), edit);
    }
    passwords->setToolTip(QStringLiteral("Le mot de passe administrateur se règle dans les paramètres du programme."));
    passwords->setEnabled(false);

    // Company and passwords on the left of the top row, the programme pairs on its right.
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(company);
    left->addWidget(passwords);
    // Stretch 3 against the programme box's stretch 1 gives the left column about three quarters
    // of the top row.
    top->addLayout(left, 3);
    layout->addLayout(top);

    auto* agencies = new QGroupBox(QStringLiteral("Information sur les agences de mise en valeur des forêts privées"), this);
    auto* agencyLayout = new QVBoxLayout(agencies);
    auto* agencyNavigator = ReferenceGrid::navigator(agencies);
    agencyGrid_ = ReferenceGrid::create(agencies);
    agencyLayout->addWidget(agencyNavigator);
    agencyLayout->addWidget(agencyGrid_);
    layout->addWidget(agencies, 2);

    auto* programmes = new QGroupBox(QStringLiteral("Programme - agence"), this);
    auto* programmeLayout = new QVBoxLayout(programmes);
    auto* programmeNavigator = ReferenceGrid::navigator(programmes);
    programmeGrid_ = ReferenceGrid::create(programmes);
    programmeLayout->addWidget(programmeNavigator);
    programmeLayout->addWidget(programmeGrid_);
    programmes->setMaximumWidth(320);
    top->addWidget(programmes, 1);

    // Each edit is bound under the object name set from companyFields.
    if (Dataset* constant = datasetOf(catalogue_, "Constante"))
        for (QLineEdit* edit : companyEdits_) FieldLink::bind(edit, constant, edit->objectName());
    if (Dataset* agence = datasetOf(catalogue_, "wwAgence")) {
        // The model is parented to the dialog, so it lives until the window is destroyed.
        auto* model = new DatasetModel(agence, this);
        model->attachView(agencyGrid_);
        ReferenceGrid::setColumns(agencyGrid_, model, gridColumns(agencyColumns()));
        agencyNavigator->setDataset(agence);
    }
    if (Dataset* programme = datasetOf(catalogue_, "Programme")) {
        auto* model = new DatasetModel(programme, this);
        model->attachView(programmeGrid_);
        ReferenceGrid::setColumns(programmeGrid_, model, programmeColumns());
        programmeNavigator->setDataset(programme);
    }
    resize(1100, 720);
    // Runs after the models are attached, so the grids show rows as soon as their tables open.
    FormCreate();
}

// Linear search by object name. Returns null for a field that is not in companyFields.
QLineEdit* TInfo_const::companyEdit(const QString& field) const
{
    for (QLineEdit* edit : companyEdits_)
        if (edit->objectName() == field) return edit;
    return nullptr;
}

void TInfo_const::FormCreate()
{
    for (const char* name : {"wwAgence", "Constante", "Programme"}) {
        Dataset* ds = datasetOf(catalogue_, name);
        // A table is skipped when it is absent, already open (it stays as it is), or its database
        // is closed. In that last case the window shows empty grids.
        if (!ds || ds->active() || !ds->database().isOpen()) continue;
        // A failure shows its message and moves on to the next table, so one bad table does not
        // keep the others closed.
        try {
            ds->open();
        } catch (const DatasetError& e) {
            Messages::show(QStringLiteral("La table %1 ne peut pas être ouverte.\n%2").arg(ds->tableName(), e.text));
        }
    }
    // Once open, the columns take the width of what they show.
    if (agencyGrid_->model()) ReferenceGrid::setColumns(agencyGrid_, static_cast<DatasetModel*>(agencyGrid_->model()),
                                                        gridColumns(agencyColumns()));
    // The cast holds because the only model attached to these grids is the DatasetModel made in
    // the constructor.
    if (programmeGrid_->model())
        ReferenceGrid::setColumns(programmeGrid_, static_cast<DatasetModel*>(programmeGrid_->model()), programmeColumns());
}

bool TInfo_const::FormClose()
{
    // A line edit hands what was typed to its field when it loses the focus.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    // Stops at the first table whose edit is refused. Later tables are not settled and no table is
    // closed, so the window keeps everything as typed.
    for (const char* name : {"Constante", "wwAgence", "Programme"})
        if (!PendingEdit::settle(datasetOf(catalogue_, name))) return false;
    // Closing comes only after all three tables have settled.
    for (const char* name : {"wwAgence", "Constante", "Programme"})
        if (Dataset* ds = datasetOf(catalogue_, name)) ds->close();
    return true;
}

void TInfo_const::reject()
{
    // When FormClose returns false, the dialog stays open.
    if (FormClose()) QDialog::reject();
}
