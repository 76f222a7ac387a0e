#pragma once
// A data module on a copy of the template database, with messages answered by
// a scripted responder.

#include "db/dm.h"
#include "fixtures/direct_db.h"
#include "fixtures/scripted_responder.h"
#include "fixtures/shop.h"
#include "fixtures/template_db.h"
#include "global/identity.h"

#include <gtest/gtest.h>

#include <memory>

class DataModuleTest : public ::testing::Test {
protected:
    // Connects a data module to the test database; no message may appear.
    void connectModule()
    {
        dm_ = std::make_unique<TDM>(LocalValues(file_.path(), file_.folder()), identity_, QStringLiteral("TILO"),
                                    QStringLiteral("192.168.1.20"));
        ASSERT_TRUE(dm_->ConnectDatabase()) << responder_.texts().join(u'|').toStdString();
        ASSERT_TRUE(responder_.messages().empty()) << responder_.texts().join(u'|').toStdString();
    }
    DirectDb &db()
    {
        if (!db_)
            db_ = std::make_unique<DirectDb>(file_.path());
        return *db_;
    }
    void closeDirect() { db_.reset(); }

    ScriptedResponder responder_;
    Identity identity_ = VendorSamia(3);
    TestDatabase file_;
    std::unique_ptr<DirectDb> db_;
    std::unique_ptr<TDM> dm_;
};
