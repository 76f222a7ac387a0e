#pragma once
// Databases for the layer's tests: a fresh embedded file per test, and a
// fresh file on the loopback Firebird server for the networked cases.

#include "db/firebird/fb.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>

// Domains and tables the tests write to.
extern const QString kTestSchema;

// A new embedded database holding the schema (a copy of a template built once per run).
class EmbeddedDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    fb::ConnectParams params_;
    TestDir dir_;
    fb::Connection db_;
};

enum class Mode { Embedded, Server };
std::string ModeName(const ::testing::TestParamInfo<Mode> &info);

// Creates a database with the test schema in the given mode. On the server,
// returns false with `why` set when the server cannot be reached.
bool CreateTestDatabase(Mode mode, const TestDir &dir, fb::ConnectParams *params, QString *why);
// Removes a database made by CreateTestDatabase (its connections detached).
void RemoveTestDatabase(const fb::ConnectParams &params);
// The SYSDBA password of the test server.
QString ServerPassword();

// Skips (locally) or fails (with CI set) when the server cannot be used.
#define TILO_REQUIRE_SERVER(why)                                                                                       \
    do {                                                                                                               \
        if (qEnvironmentVariableIsSet("CI"))                                                                           \
            FAIL() << "Firebird server unusable: " << (why).toStdString();                                             \
        GTEST_SKIP() << "Firebird server on 127.0.0.1:3050 unusable (start it with scripts/firebird-server.sh "        \
                        "start): "                                                                                     \
                     << (why).toStdString();                                                                           \
    } while (0)
