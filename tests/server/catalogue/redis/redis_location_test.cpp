// SPDX-License-Identifier: Apache-2.0
// The text that says where a catalogue in Redis lies.
#include "catalogue/redis/location.h"

#include "catalogue/errors.h"
#include "catalogue/store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace tarn::server;
using namespace tarn::server::redis;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::vector<std::string> nodesOf(const Location& location) {
    std::vector<std::string> nodes;
    for (const Address& address : location.nodes) nodes.push_back(toText(address));
    return nodes;
}

} // namespace

TEST(RedisLocation, HasNodesANameAndALogin) {
    const struct {
        std::string text;
        std::vector<std::string> nodes;
        std::string name, user, password, shown;
        int timeoutMs;
    } cases[] = {
        {"redis://a:1", {"a:1"}, "t", "", "", "redis://a:1", 100},
        {"redis://a:1,10.0.0.2:65535/x", {"a:1", "10.0.0.2:65535"}, "x", "", "", "redis://a:1,10.0.0.2:65535/x", 100},
        {"redis://[::1]:6379,b:2", {"[::1]:6379", "b:2"}, "t", "", "", "redis://[::1]:6379,b:2", 100},
        {"redis://u:p@a:1/Music_2.b-c", {"a:1"}, "Music_2.b-c", "u", "p", "redis://a:1/Music_2.b-c", 100},
        {"redis://:p:q@a:1", {"a:1"}, "t", "", "p:q", "redis://a:1", 100},
        {"redis://u:p/q?r,@s:%3a@a:1", {"a:1"}, "t", "u", "p/q?r,@s:%3a", "redis://a:1", 100},
        {"redis://a:1/x?timeout=2500", {"a:1"}, "x", "", "", "redis://a:1/x?timeout=2500", 2500},
        {"redis://a:1?timeout=1", {"a:1"}, "t", "", "", "redis://a:1?timeout=1", 1},
        {"redis://a:1?cache=7&timeout=2", {"a:1"}, "t", "", "", "redis://a:1?cache=7&timeout=2", 2},
    };
    unsetenv("TARN_REDIS_PASSWORD");
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        const Location location = locationIn(each.text);
        EXPECT_EQ(nodesOf(location), each.nodes);
        EXPECT_EQ(location.name, each.name);
        EXPECT_EQ(location.user, each.user);
        EXPECT_EQ(location.password, each.password);
        EXPECT_EQ(location.shown, each.shown);
        EXPECT_EQ(location.timeout.count(), each.timeoutMs);
    }
}

TEST(RedisLocation, SaysHowMuchAReaderKeeps) {
    EXPECT_EQ(locationIn("redis://a:1").cacheBytes, size_t{128} << 20);
    EXPECT_EQ(locationIn("redis://a:1?timeout=9&cache=0").cacheBytes, 0U);
    EXPECT_EQ(locationIn("redis://a:1/n?cache=65536").cacheBytes, size_t{1} << 36);
}

TEST(RedisLocation, TakesThePasswordFromTheEnvironmentWhereItHasNone) {
    setenv("TARN_REDIS_PASSWORD", "secret", 1);
    EXPECT_EQ(locationIn("redis://a:1").password, "secret");
    EXPECT_EQ(locationIn("redis://u@a:1").password, "secret");
    EXPECT_EQ(locationIn("redis://u:own@a:1").password, "own");
    unsetenv("TARN_REDIS_PASSWORD");
    EXPECT_EQ(locationIn("redis://a:1").password, "");
}

TEST(RedisLocation, IsShownWithoutTheLoginEvenIfItIsWrong) {
    EXPECT_EQ(withoutLogin("redis://u:p@a:1/name"), "redis://a:1/name");
    EXPECT_EQ(withoutLogin("redis://u:p@q@"), "redis://");
    EXPECT_EQ(withoutLogin("redis://a:1"), "redis://a:1");
    EXPECT_EQ(tarn::server::shownLocation("redis://u:p@a:0"), "redis://a:0");
    EXPECT_EQ(withoutLogin("rediss://u:p@a:1"), "rediss://a:1");
    EXPECT_EQ(tarn::server::shownLocation("/music/by@home"), "/music/by@home");
    EXPECT_EQ(tarn::server::shownLocation("./redis://by@home"), "./redis://by@home");
    EXPECT_EQ(tarn::server::shownLocation("1:2@home"), "1:2@home");
}

TEST(RedisLocation, IsNeverTakenForAFolder) {
    namespace server = tarn::server;
    for (const std::string location : {"rediss://u:hidden@a:1", "Redis://u:hidden@a:1", "redis:u:hidden@a:1"}) {
        SCOPED_TRACE(location);
        EXPECT_EQ(server::lastWritten(location), std::nullopt);
        const auto refusal = [&](const auto& open) -> std::string {
            try {
                open();
            } catch (const CatalogueError& error) {
                return error.what();
            }
            return "was taken";
        };
        for (const std::string& error : {
                 refusal([&] { server::openStoreReader(location); }),
                 refusal([&] { server::openStoreWriter(location, true); }),
                 refusal([&] { server::expectPlaceForCopy(location); }),
             }) {
            EXPECT_THAT(error, HasSubstr("://a:1"));
            EXPECT_THAT(error, Not(HasSubstr("hidden")));
        }
        EXPECT_FALSE(std::filesystem::exists(location.substr(0, location.find(':') + 1)));
    }
}

TEST(RedisLocation, SaysWhatIsWrongWithoutThePassword) {
    const struct {
        std::string text, error;
    } cases[] = {
        {"redis://", "expected HOST:PORT with a port of 1 to 65535, found \"\""},
        {"redis://host", "found \"host\""},
        {"redis://:6379", "found \":6379\""},
        {"redis://a:0", "found \"a:0\""},
        {"redis://a:65536", "found \"a:65536\""},
        {"redis://a:6379x", "found \"a:6379x\""},
        {"redis://a:1,", "found \"\""},
        {"redis://a:1,,b:2", "found \"\""},
        {"redis://a:1/", "the name after /"},
        {"redis://a:1/b/c", "found \"b/c\""},
        {"redis://a:1/na*me", "found \"na*me\""},
        {"redis://u:hidden@a", "found \"a\""},
        {"redis://hidden@a:1", "redis://a:1: there is a user but no password"},
        {"rediss://u:hidden@a:1", "rediss://a:1: the connection cannot be encrypted; use redis://"},
        {"RedisS://u:hid@hidden@a:1/n", "RedisS://a:1/n: the connection cannot be encrypted"},
        {"Redis://u:hidden@a:1", "Redis://a:1: a catalogue is a folder or redis://HOST:PORT"},
        {"redis:u:hidden@a:1", "redis://a:1: a catalogue is a folder or redis://HOST:PORT"},
        {"redis:/u:hidden@a:1", "redis://a:1: a catalogue is a folder"},
        {"http://u:hidden@a:1", "http://a:1: a catalogue is a folder"},
        {"redis://a:1?timeout=0", "found \"timeout=0\""},
        {"redis://a:1?timeout", "found \"timeout\""},
        {"redis://a:1?timeout=9999999", "timeout=MILLISECONDS"},
        {"redis://a:1?wait=5", "found \"wait=5\""},
        {"redis://a:1?cache=65537", "cache=MEGABYTES (0 to 65536)"},
        {"redis://a:1?cache=-1", "found \"cache=-1\""},
        {"redis://a:1?timeout=5&&cache=1", "found \"\""},
        {"redis://a:1?timeout=5&wait=5", "found \"wait=5\""},
    };
    unsetenv("TARN_REDIS_PASSWORD");
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text);
        try {
            locationIn(each.text);
            ADD_FAILURE() << "was taken";
        } catch (const CatalogueError& error) {
            EXPECT_THAT(error.what(), HasSubstr(each.error));
            EXPECT_THAT(error.what(), Not(HasSubstr("hidden")));
        }
    }
}
