/*
 * Runs tables of validation cases. For each row, a fresh fixture world is built, changed by the
 * row's lambda and validated through a member pointer. The resulting texts, outcome and shown
 * messages are then compared with the row.
 */
#pragma once
// Tables of validation cases: each row changes a valid fixture and names the exact errors and
// warnings the validator must give.
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "ProvincialWorld.h"
#include "platform/Messages.h"

// Builds an expected warning from its bare wording by adding the prefix that warnings carry.
inline QString W(const QString& text) { return "Avertissement - " + text; }

struct ValidationCase {
    const char* what;
    std::function<void(ProvincialWorld&)> change;
    QStringList errors;
    QStringList warnings;
};

using Validate = ValidationOutcome (ProvincialWorld::*)(ValidationTexts*);

inline void expectValidationCases(const std::vector<ValidationCase>& cases, Validate validate)
{
    for (const ValidationCase& c : cases) {
        ProvincialWorld world;
        c.change(world);
        ValidationTexts texts;
        Messages::Recorder recorder;
        const ValidationOutcome outcome = (world.*validate)(&texts);
        EXPECT_EQ(texts.errors, messages(c.errors)) << c.what;
        EXPECT_EQ(texts.warnings, messages(c.warnings)) << c.what;
        // The outcome follows from the errors alone, so a row with only warnings must still be
        // Valid.
        EXPECT_EQ(outcome, c.errors.isEmpty() ? ValidationOutcome::Valid : ValidationOutcome::Invalid) << c.what;
        EXPECT_TRUE(recorder.shown.isEmpty()) << c.what << ": " << recorder.shown.join(" | ");
    }
}

// The lambda copies the pointer and the values, so the SQL literal must outlive the case table.
inline auto onMain(const char* sql, QVariantList values = {})
{
    return [sql, values](ProvincialWorld& w) { w.onMain(sql, values); };
}
