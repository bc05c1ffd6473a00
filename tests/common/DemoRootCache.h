#pragma once
// A demonstration data root made once and copied for each test that starts on one: making it
// (records, map layers, quote database, workbooks, photos) costs far more than copying it.
// Copies are made once per test program and options, and kept between test programs in the
// folder named by KALDO_TEST_DEMO_CACHE (the build's, set by the test command) for as long as
// the test program and the day stay the same: the demonstration is the same for the same seed,
// only dated from today.
#include "shell/DemoData.h"

namespace TestSupport {

// Makes options.dataRoot as DemoDataRoot::create does. False with a French message.
bool copyDemoDataRoot(const DemoData::Options& options, QString* error = nullptr);

// What the copies depend on: the options, the test program's build and the day. Equal stamps,
// equal demonstrations.
QString demoStamp(const DemoData::Options& options);

} // namespace TestSupport
