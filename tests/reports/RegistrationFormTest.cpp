// The registration form prints the owners of this run's selection only, not those another
// workstation picked at the same time.
#include "CatalogueFixture.h"
#include "platform/Messages.h"
#include "reports/ReportRun.h"
#include "reports/TRap_enregist_p.h"
#include "shell/Global_v.h"

using namespace CatalogueFixture;

namespace {

class RegistrationFormTest : public CatalogueTest {};

// The suite runs with Sqlite as its only engine value.
INSTANTIATE_TEST_SUITE_P(Engines, RegistrationFormTest, ::testing::Values(Engine::Sqlite));

TEST_P(RegistrationFormTest, PdfHoldsOnlyThisRunsOwners)
{
    // Both selections below point to this agency through AGENCE "01".
    insert(db, "agence", {{"CODE", "01"}, {"CHEMIN_DBF", "PRI"}});
    // Each call adds one Sel_mult row under the given session key. The two rows share the property
    // number and the agency, so only CLE_SESSION tells them apart.
    auto pick = [&](const char* session, const char* act, const char* name) {
        insert(db, "Sel_mult", {{"CLE_SESSION", session}, {"NO_ACT", act}, {"NO_PROP", "1"}, {"NOM_PROD", name},
                                {"AGENCE", "01"}});
    };
    pick("session-a", "0001", "L'Heureux, Jean");
    pick("session-b", "0002", "Tremblay, Marie");
    // Global_v::Cle_session is shared global state. It is restored at 34, before any ASSERT,
    // because a failing ASSERT leaves the test at once and would otherwise leave "session-a" in
    // place for later tests.
    const QString savedKey = Global_v::Cle_session;
    Global_v::Cle_session = "session-a";
    ReportFixture::RecordedScreens screens;
    Messages::Recorder messages;
    const QString pdf = roots.file("enregistrement.pdf");
    ReportRun run(roots.settings(db));
    // The run reads the selection under the session key set at 28, so it should find only the
    // "session-a" row.
    const auto outcome = run.run("P", TRap_enregist_p::Page, QString(), true, pdf, screens);
    Global_v::Cle_session = savedKey;
    // If no PDF was written, the failure shows every message the run raised, one per line.
    ASSERT_EQ(outcome, ReportRun::Outcome::PdfWritten) << messages.shown.join('\n').toStdString();
    const QString text = ReportFixture::pdfText(pdf);
    EXPECT_TRUE(text.contains("L'Heureux")) << text.toStdString();
    EXPECT_FALSE(text.contains("Tremblay")) << text.toStdString();
}

} // namespace
