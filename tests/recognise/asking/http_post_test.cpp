// SPDX-License-Identifier: Apache-2.0
#include "recognise/asking/http_post.h"

#include "support/loopback_server.h"
#include "support/service_process.h"
#include "support/temporary_directory.h"

#include <gmock/gmock.h>

namespace {

using namespace tarn::recognise;
using kvxtest::LoopbackServer;
using testing::HasSubstr;

struct Url {
    const char* named;
    const char* asked;
};

TEST(ServerUrl, IsTheAddressOfRecognitionThere) {
    for (const auto& [named, asked] : {
             Url{"http://music.example", "http://music.example/sdkrequest"},
             Url{"http://music.example:8080/", "http://music.example:8080/sdkrequest"},
             Url{"https://music.example/under/a/path", "https://music.example/under/a/path/sdkrequest"},
             Url{"https://music.example/tarn/", "https://music.example/tarn/sdkrequest"},
             Url{"http://[::1]:8080", "http://[::1]:8080/sdkrequest"},
         }) {
        EXPECT_EQ(serverUrl(named), asked);
    }
}

TEST(ServerUrl, RefusesWhatIsNoAddressOfAServer) {
    for (const char* named :
         {"", "music.example", "ftp://music.example/", "file:///etc/passwd", "http://",
          "http://user:secret@music.example/", "http://user@music.example/", "http://@music.example/",
          "http:/user@music.example/", "http://music.example/?", "http://music.example/#", "http://music.example/?a=b",
          "http://music.example/#a", "http://music example/", "http://music.example:99999/"}) {
        EXPECT_THROW(serverUrl(named), std::invalid_argument) << named;
    }
}

class Posting : public testing::Test {
  protected:
    static HttpReply post(const LoopbackServer& server, const std::string& packet = "packet") {
        HttpOptions options;
        options.timeout = std::chrono::seconds(20);
        options.proxy = "";
        HttpPost connection("http://" + server.host() + "/sdkrequest", options);
        return connection.send({reinterpret_cast<const uint8_t*>(packet.data()), packet.size()});
    }
};

TEST_F(Posting, SendsThePacketAsThePartDataOfAForm) {
    const std::string packet("\0\r\n--binary\xff", 12);
    LoopbackServer server(
        {{kvxtest::receiveRequest(), kvxtest::send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc")}});
    const HttpReply reply = post(server, packet);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "abc");
    const kvxtest::Bytes sent = server.requests().at(0);
    const std::string text(sent.begin(), sent.end());
    EXPECT_TRUE(text.starts_with("POST /sdkrequest HTTP/1.1\r\n")) << text;
    EXPECT_THAT(text, HasSubstr("name=\"data\"\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\n\r\n" + packet + "\r\n--"));
    EXPECT_THAT(text, testing::Not(HasSubstr("Expect:")));
}

TEST_F(Posting, TakesWhatTheHeadersSay) {
    LoopbackServer server(
        {{kvxtest::receiveRequest(), kvxtest::send("HTTP/1.1 100 Continue\r\nTarn-Match: early\r\n\r\n"
                                                   "HTTP/1.1 503 Busy\r\ntarn-match:  offset-ms=7 \r\n"
                                                   "Retry-After: 12\r\nContent-Length: 0\r\n\r\n")}});
    const HttpReply reply = post(server);
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.match, "offset-ms=7");
    EXPECT_EQ(reply.retryAfter, std::chrono::seconds(12));
}

TEST_F(Posting, DoesNotTakeADateForSeconds) {
    LoopbackServer server(
        {{kvxtest::receiveRequest(), kvxtest::send("HTTP/1.1 503 Busy\r\nRetry-After: Wed, 21 Oct 2026 07:28:00 GMT\r\n"
                                                   "Content-Length: 0\r\n\r\n")}});
    EXPECT_FALSE(post(server).retryAfter.has_value());
}

TEST_F(Posting, GoesThroughTheProxyThatIsNamed) {
    LoopbackServer proxy({{kvxtest::receiveRequest(), kvxtest::send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")}});
    HttpOptions options;
    options.proxy = "http://" + proxy.host();
    EXPECT_EQ(HttpPost("http://music.example/sdkrequest", options).send({}).status, 200);
    const kvxtest::Bytes sent = proxy.requests().at(0);
    EXPECT_TRUE(std::string(sent.begin(), sent.end()).starts_with("POST http://music.example/sdkrequest HTTP/1.1\r\n"));
}

// A server with a certificate of its own, which is trusted where it is named and nowhere else.
TEST_F(Posting, TrustsOnlyCertificatesThatItKnows) {
    const kvxtest::TemporaryDirectory folder;
    const std::string key = folder.file("key.pem");
    const std::string certificate = folder.file("certificate.pem");
    const kvxtest::Ended made = kvxtest::runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                                     "-keyout", key, "-out", certificate, "-days", "2", "-subj",
                                                     "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_EQ(made.status, 0) << made.err;
    const kvxtest::ServiceProcess server(
        {"python3", TARN_TEST_SOURCES "/recognise/asking/tls_server.py", key, certificate});
    const std::string url = serverUrl("https://" + server.address() + "/");
    HttpOptions options;
    try {
        HttpPost(url, options).send({});
        ADD_FAILURE() << "an unknown certificate was trusted";
    } catch (const TransportError& error) {
        EXPECT_THAT(error.what(), HasSubstr("certificate"));
    }
    options.authorities = certificate;
    EXPECT_EQ(HttpPost(url, options).send({}).body, "/sdkrequest");
}

TEST_F(Posting, FollowsNoRedirect) {
    LoopbackServer server(
        {{kvxtest::receiveRequest(), kvxtest::send("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\n"
                                                   "Content-Length: 0\r\n\r\n")}});
    EXPECT_EQ(post(server).status, 302);
}

TEST_F(Posting, FailsWithoutAWholeAnswer) {
    const std::vector<kvxtest::Script> scripts = {
        {kvxtest::receiveRequest()},
        {kvxtest::receiveRequest(), kvxtest::reset()},
        {kvxtest::receiveRequest(), kvxtest::send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")},
        {kvxtest::receiveRequest(), kvxtest::send("no HTTP at all\r\n\r\n")},
    };
    for (const kvxtest::Script& script : scripts) {
        LoopbackServer server({script});
        EXPECT_THROW(post(server), TransportError);
    }
}

TEST_F(Posting, TakesNoEndlessAnswer) {
    kvxtest::Script script = {kvxtest::receiveRequest(), kvxtest::send("HTTP/1.1 200 OK\r\n\r\n")};
    const std::string megabyte(1 << 20, 'x');
    for (int i = 0; i < 12; ++i) script.push_back(kvxtest::send(megabyte));
    LoopbackServer server({script});
    try {
        post(server);
        FAIL() << "an answer of 12 MiB was taken";
    } catch (const TransportError& error) {
        EXPECT_STREQ(error.what(), "the answer is too long");
    }
}

} // namespace
