// The provincial required-field marking: field names from the field dictionary, the required
// lists and the prescription types, and the painter the field search shares.
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "ProvincialWorld.h"
#include "platform/Dataset.h"
#include "platform/FieldLink.h"
#include "sheets/RequiredFields.h"
#include "shell/FieldSearch.h"

namespace {

using RequiredFields::Variant;

// Lot passed to most find calls; the agency test swaps its second member for one that makes find
// show "Agence introuvable".
const RequiredFields::Lot kLot{"1", "12345"};

// The dictionary names DENSITE (provincial DENS) and the report's NOUV_DENS; code 7600 requires
// DENS on prescriptions and reports, 2011 nothing.
void dictionary(ProvincialWorld& w)
{
    // The dictionary gives the field in lower case as 'densite', yet the cases expect "DENSITE",
    // so find returns the name upper-cased.
    w.onValidation("INSERT INTO Dict_champ_v (Champ_res, Table_res, Champ_sig) VALUES ('densite', 'INF_PRES', 'DENS')");
    w.onValidation("INSERT INTO Dict_champ_v (Champ_res, Table_res, Champ_sig) VALUES ('DESCRIP', 'PRES_MEM', 'DESC')");
    w.onValidation("INSERT INTO Dict_champ_v (Champ_res, Table_res, Champ_sig) VALUES ('NOUV_DENS', 'INF_RAP', 'DENS')");
    // A DESC entry with no field name. The 5000 case expects only DESCRIP, so this row contributes
    // no name.
    w.onValidation("INSERT INTO Dict_champ_v (Champ_res, Table_res, Champ_sig) VALUES ('', 'INF_PRES', 'DESC')");
    // 7600 appears in both Preforet and Rapforet, so the Prescription and Report variants each
    // find DENS. The name returned follows the table: DENSITE for INF_PRES and NOUV_DENS for
    // INF_RAP.
    w.onValidation("INSERT INTO Preforet (Code_pr, Nom_champ) VALUES ('7600', 'DENS')");
    w.onValidation("INSERT INTO Rapforet (Code_pr, Nom_champ) VALUES ('7600', 'DENS')");
    w.onValidation("INSERT INTO Preforet (Code_pr, Nom_champ) VALUES ('5000', 'DESC')");
}

TEST(RequiredFieldsTest, FieldsFromTheDictionaryAndThePrescriptionTypes)
{
    // Each case gives the variant, the codes passed to find, the names expected, and optional
    // extra rows written into that case's world before the call.
    struct Case {
        const char* what;
        Variant variant;
        QStringList codes;
        QStringList expected;
        std::function<void(ProvincialWorld&)> more;
    };
    const std::vector<Case> cases = {
        {"second code listed", Variant::Prescription, {"2011", "7600"}, {"DENSITE"}, {}},
        {"one code alone", Variant::Prescription, {"7600"}, {"DENSITE"}, {}},
        {"empty code skipped without shifting", Variant::Prescription, {"", "5000"}, {"DESCRIP"}, {}},
        {"nothing listed", Variant::Prescription, {"2011"}, {}, {}},
        {"report list", Variant::Report, {"7600"}, {"NOUV_DENS"}, {}},
        {"report outside editing", Variant::Report, {}, {}, {}},
        {"prescription type of the first code that has one", Variant::Prescription, {"9999", "2011", "7600"},
         {"DENSITE", "HAUT"},
         [](ProvincialWorld& w) {
             // Row 101 sets HAUT and clears AGE; row 102 sets AGE. The expected list adds only
             // HAUT, so a zero flag names nothing and row 102 is not used for these codes.
             w.onMain("INSERT INTO Presc_ty (CODE_INT, AGENCE, HAUT, AGE) VALUES ('101', '01', 1, 0)");
             w.onMain("INSERT INTO Presc_ty (CODE_INT, AGENCE, AGE) VALUES ('102', '01', 1)");
         }},
        {"DATE_PRESC and a column that is not Boolean paint nothing", Variant::Prescription, {"2011"}, {},
         [](ProvincialWorld& w) {
             // DATE_PRESC is declared Boolean and set to 1, and NOTE is wide text holding '1'. The
             // empty expected list shows that neither of them is named.
             w.onMain("ALTER TABLE Presc_ty ADD COLUMN DATE_PRESC SMALLINT");
             w.onMain("ALTER TABLE Presc_ty ADD COLUMN NOTE VARCHAR(10)");
             w.onMain("INSERT INTO Presc_ty (CODE_INT, DATE_PRESC, NOTE) VALUES ('101', 1, '1')");
             w.setKind("Presc_ty", "DATE_PRESC", FieldKind::Boolean);
             w.setKind("Presc_ty", "NOTE", FieldKind::WideText);
         }},
    };
    // A fresh world for each case, so one case's extra rows never reach the next.
    for (const Case& c : cases) {
        ProvincialWorld world;
        dictionary(world);
        if (c.more) c.more(world);
        // Records any message find shows; every case expects none.
        Messages::Recorder messages;
        EXPECT_EQ(RequiredFields::find(world.context, c.variant, c.codes, kLot), c.expected) << c.what;
        EXPECT_TRUE(messages.shown.isEmpty()) << c.what;
    }
}

TEST(RequiredFieldsTest, WithoutAgencyNothingComesFromTheListsOfAnEarlierCall)
{
    ProvincialWorld world;
    dictionary(world);
    Messages::Recorder messages;
    // The first call, with kLot, finds DENSITE. The second, with a lot whose agency cannot be
    // found, must return an empty list rather than reuse the first call's lists, and it shows
    // exactly one message.
    EXPECT_EQ(RequiredFields::find(world.context, Variant::Prescription, {"7600"}, kLot), QStringList{"DENSITE"});
    EXPECT_EQ(RequiredFields::find(world.context, Variant::Prescription, {"7600"}, {"1", "99999"}), QStringList{});
    EXPECT_EQ(messages.shown, QStringList{"Agence introuvable"});
}

TEST(RequiredFieldsTest, PainterResetsThenPaintsNamedBoundEditorsOnly)
{
    // A plain dataset and bound editors, with no dictionary: only the editors' names and bound
    // fields decide what the painter paints.
    TestSupport::SqliteDb sqlite;
    execSql(sqlite.db(), "CREATE TABLE T (ID INTEGER PRIMARY KEY, DENSITE TEXT, HAUT TEXT)");
    Dataset ds(sqlite.db());
    ds.setSql("SELECT * FROM T");
    ds.open();
    QWidget sheet;
    auto* density = new QLineEdit(&sheet);
    density->setObjectName("E_15");
    FieldLink::bind(density, &ds, "DENSITE");
    auto* height = new QComboBox(&sheet);
    height->setObjectName("E_16");
    FieldLink::bind(height, &ds, "HAUT");
    // Bound to a listed field but with no object name; it is expected to stay unpainted.
    auto* unnamed = new QComboBox(&sheet);
    FieldLink::bind(unnamed, &ds, "DENSITE");
    auto* lower = new QLineEdit(&sheet);
    lower->setObjectName("E_99");
    // Named, but bound as lower-case "densite"; against the upper-case list it is expected to stay
    // unpainted.
    FieldLink::bind(lower, &ds, "densite");

    // Only density and height count: each has a name and a binding that matches a listed field.
    EXPECT_EQ(FieldSearch::paintFields(&sheet, {"DENSITE", "HAUT"}), 2);
    EXPECT_TRUE(FieldSearch::isPainted(density));
    EXPECT_EQ(density->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_FALSE(FieldSearch::isPainted(unnamed));
    EXPECT_FALSE(FieldSearch::isPainted(lower));
    // After the reset, painting HAUT alone leaves density neither marked nor yellow.
    FieldSearch::resetEditors(&sheet);
    EXPECT_EQ(FieldSearch::paintFields(&sheet, {"HAUT"}), 1);
    EXPECT_FALSE(FieldSearch::isPainted(density));
    EXPECT_NE(density->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_TRUE(FieldSearch::isPainted(height));
}

} // namespace
