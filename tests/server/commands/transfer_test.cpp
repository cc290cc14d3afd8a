// SPDX-License-Identifier: Apache-2.0
// A catalogue on its way from one place to another.
#include "commands/transfer.h"

#include "coding/code_packing.h"
#include "commands/catalogue.h"
#include "commands/recording_json.h"
#include "support/server/small_collection.h"
#include "support/temporary_directory.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

using namespace tarn::server;
using kvxtest::addTo;
using kvxtest::recordingsIn;
using kvxtest::TemporaryDirectory;
using testing::HasSubstr;

class Transfer : public testing::Test {
  protected:
    Transfer() {
        kvxtest::writeSmallCollection(folder_ / "music", 3);
        EXPECT_EQ(addTo(catalogue_, {(folder_ / "music").string()}).status, 0);
    }

    std::string exported(const std::string& catalogue) {
        std::ostringstream out;
        EXPECT_EQ(runExport(catalogue, out, err_), 0) << err_.str();
        return out.str();
    }
    int import(const std::string& catalogue, const std::string& lines) {
        std::istringstream in(lines);
        return runImport(catalogue, "-", in, out_, err_);
    }

    TemporaryDirectory folder_;
    std::string catalogue_ = (folder_ / "catalogue").string();
    std::string other_ = (folder_ / "other").string();
    std::ostringstream out_;
    std::ostringstream err_;
};

std::string packed(const RecordingCodes& codes) {
    std::string bytes;
    appendCodes(bytes, codes);
    return bytes;
}

} // namespace

TEST_F(Transfer, ExportedAndImportedACatalogueIsTheSame) {
    const std::string lines = exported(catalogue_);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
    EXPECT_EQ(import(other_, lines), 0) << err_.str();
    EXPECT_EQ(out_.str(), "3 recordings imported\n");
    EXPECT_EQ(exported(other_), lines);
    const std::vector<Recording> before = recordingsIn(catalogue_);
    const std::vector<Recording> after = recordingsIn(other_);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].trackBlob, before[i].trackBlob);
        EXPECT_EQ(after[i].albumBlob, before[i].albumBlob);
        EXPECT_EQ(packed(after[i].codes), packed(before[i].codes));
        EXPECT_EQ(after[i].codes[0][0].frames, before[i].codes[0][0].frames);
    }
    EXPECT_THAT(CatalogueReader(other_).check(true), testing::IsEmpty());
    // The files are known there, too: nothing is decoded again.
    EXPECT_THAT(addTo(other_, {(folder_ / "music").string()}).out, HasSubstr("0 added, 0 updated, 3 unchanged"));
    EXPECT_EQ(import(other_, lines), 0); // again: updates
    EXPECT_EQ(recordingsIn(other_).size(), 3U);
}

TEST_F(Transfer, ACopyGoesToNoServer) {
    const std::string servers = "redis://user:hidden@127.0.0.1:1/name";
    EXPECT_EQ(runRestore(servers, catalogue_, out_, err_), 1);
    EXPECT_THAT(err_.str(), HasSubstr("redis://127.0.0.1:1/name is not a folder"));
    EXPECT_THAT(err_.str(), HasSubstr("tarn-server import"));
    EXPECT_EQ(runBackup(catalogue_, servers, out_, err_), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_THAT(err_.str(), testing::Not(HasSubstr("hidden")));
    EXPECT_FALSE(std::filesystem::exists("redis:"));
}

TEST_F(Transfer, ABadLineIsNamedAndTheLinesBeforeItAreKept) {
    const std::string lines = exported(catalogue_);
    const std::string first = lines.substr(0, lines.find('\n') + 1);
    struct Case {
        const char* was;
        const char* is;
        const char* says;
    };
    for (const Case& each : {
             Case{"{\"track_id\"", "{\"track\"", "track_id"},
             Case{"\"letters\":\"", "\"letters\":\"Z", "the letters of codes go from a to x"},
             Case{"\"frames\":[", "\"frames\":[999999999,", "frames"},
             Case{"\"frames\":[", "\"frames\":{},\"y\":[", "frames of codes must be a list"},
             Case{"\"duration_ms\":", "\"duration_ms\":\"x\",\"y\":",
                  "duration_ms must be an integer from 0 to 4294967295"},
             Case{"\"number\":", "\"number\":-1,\"y\":", "number must be an integer"},
             Case{"\"year\":", "\"year\":1999.5,\"y\":", "year must be an integer"},
             Case{"\"bytes\":", "\"bytes\":1e300,\"y\":", "bytes must be an integer"},
             Case{"\"track_records\":\"", "\"track_records\":\"*", "base 64"},
             Case{"\"codes\":[", "\"codes\":[[],", "codes are of another version"},
             Case{"{", "", "parse error"},
         }) {
        SCOPED_TRACE(each.was);
        const std::string place = (folder_ / each.says).string();
        std::string bad = first;
        bad.replace(bad.find(each.was), std::string(each.was).size(), each.is);
        EXPECT_EQ(import(place, first + bad), 1);
        EXPECT_THAT(err_.str(), HasSubstr("standard input, line 2: "));
        EXPECT_THAT(err_.str(), HasSubstr(each.says));
        EXPECT_EQ(recordingsIn(place).size(), 1U);
        err_.str("");
    }
    EXPECT_EQ(runImport(other_, (folder_ / "nowhere").string(), std::cin, out_, err_), 1);
    EXPECT_THAT(err_.str(), HasSubstr("nowhere cannot be read"));
}

TEST_F(Transfer, ABackupIsRestoredWhereThereIsNothing) {
    const std::string copy = (folder_ / "copy").string();
    EXPECT_EQ(runBackup(catalogue_, copy, out_, err_), 0) << err_.str();
    EXPECT_EQ(out_.str(), "3 recordings in " + copy + "\n");
    EXPECT_EQ(runRestore(other_, copy, out_, err_), 0) << err_.str();
    EXPECT_EQ(exported(other_), exported(catalogue_));
    EXPECT_EQ(runRestore(other_, copy, out_, err_), 1);
    EXPECT_THAT(err_.str(), HasSubstr("is not empty"));
    EXPECT_EQ(runBackup(catalogue_, catalogue_, out_, err_), 1);
    EXPECT_EQ(recordingsIn(catalogue_).size(), 3U);
}
