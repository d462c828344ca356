#include "http_client/http_client.h"

#include <gtest/gtest.h>

#include "scheduler/test_dispatcher.h"
#include "test_server.h"

namespace http_client {
namespace {

util::Result<Response> wait(HttpFuture future) {
  auto ex = scheduler::make_test_executors();
  auto task = ex.foreground.spawn(std::move(future));
  EXPECT_TRUE(ex.dispatcher->run_until([&] { return task.is_finished(); }, std::chrono::seconds(20)));
  return ex.foreground.block(std::move(task));
}

std::string error_of(const util::Result<Response>& r) { return r ? "" : r.error().to_string(); }

class HttpClientTest : public ::testing::Test {
 protected:
  static std::shared_ptr<HttpClient> client() {
    static std::shared_ptr<HttpClient> shared = create_shared_client();
    return shared;
  }
  util::Result<Response> get_with(std::string_view path, RedirectPolicy policy, std::optional<uint64_t> limit = {}) {
    RequestBuilder builder("GET", server.url(path));
    builder.follow_redirects(policy);
    if (limit) builder.response_body_limit(*limit);
    auto request = builder.build();
    EXPECT_TRUE(request);
    return wait(client()->send(std::move(*request)));
  }

  testing::TestServer server;
};

TEST_F(HttpClientTest, SharedClientSendsItsUserAgent) {
  EXPECT_EQ(client()->user_agent(), "quorvex");
  EXPECT_EQ(client()->proxy(), std::nullopt);
  auto r = wait(client()->get(server.url("/echo"), {}, false));
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->version, "HTTP/1.1");
  EXPECT_NE(r->body.text().find("user-agent: quorvex\n"), std::string_view::npos) << r->body.text();
  EXPECT_EQ(r->header("content-length"), std::to_string(r->body.text().size()));
}

TEST_F(HttpClientTest, RedirectCounts) {
  struct Case {
    RedirectPolicy policy;
    int chain;
    int status;  // 0: fails
  };
  const Case cases[] = {
      {RedirectPolicy::follow_all(), 0, 200},       {RedirectPolicy::follow_all(), 1, 200},
      {RedirectPolicy::follow_all(), 10, 200},      {RedirectPolicy::follow_all(), 11, 0},
      {RedirectPolicy::follow_limit(3), 3, 200},    {RedirectPolicy::follow_limit(3), 4, 0},
      {RedirectPolicy::follow_limit(0), 1, 302},    {RedirectPolicy::no_follow(), 1, 302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "tag " << static_cast<int>(c.policy.tag) << " count " << c.policy.count
                                      << " chain " << c.chain);
    auto r = get_with("/redirect/" + std::to_string(c.chain), c.policy);
    if (c.status == 0) {
      EXPECT_FALSE(r);
      continue;
    }
    ASSERT_TRUE(r) << error_of(r);
    EXPECT_EQ(r->status, c.status);
    if (c.status == 302) {
      EXPECT_EQ(r->header("Location"), "/redirect/" + std::to_string(c.chain - 1));
    }
    if (c.status == 200) {
      EXPECT_EQ(r->body.text(), "done");
    }
  }
}

TEST_F(HttpClientTest, GetFollowsOrNot) {
  auto followed = wait(client()->get(server.url("/redirect/2"), {}, true));
  ASSERT_TRUE(followed) << error_of(followed);
  EXPECT_EQ(followed->body.text(), "done");
  auto not_followed = wait(client()->get(server.url("/redirect/2"), {}, false));
  ASSERT_TRUE(not_followed) << error_of(not_followed);
  EXPECT_EQ(not_followed->status, 302);
}

TEST_F(HttpClientTest, BodyLimitExactAndOneOver) {
  auto exact = get_with("/bytes/1000", RedirectPolicy::no_follow(), 1000);
  ASSERT_TRUE(exact) << error_of(exact);
  EXPECT_EQ(exact->body.text().size(), 1000u);
  auto over = get_with("/bytes/1001", RedirectPolicy::no_follow(), 1000);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().to_string(), "response body exceeds 1000 byte limit");
  auto unlimited = get_with("/bytes/300000", RedirectPolicy::no_follow(), std::nullopt);
  ASSERT_TRUE(unlimited) << error_of(unlimited);
  EXPECT_EQ(unlimited->body.text().size(), 300000u);
}

TEST_F(HttpClientTest, HeaderControlCharactersAreRefusedBeforeSending) {
  for (const std::string& value : std::vector<std::string>{"a\nb", std::string("a\0b", 3), "a\rb", "x\x7f"}) {
    auto request = RequestBuilder("GET", server.url("/echo")).header("X-Test", value).build();
    ASSERT_TRUE(request);
    auto r = wait(client()->send(std::move(*request)));
    EXPECT_FALSE(r);
  }
  EXPECT_EQ(server.requests(), 0);
  auto tab = RequestBuilder("GET", server.url("/echo")).header("X-Test", "a\tb").build();
  auto r = wait(client()->send(std::move(*tab)));
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_NE(r->body.text().find("x-test: a\tb\n"), std::string_view::npos);

  EXPECT_FALSE(build_network_client("agent\x01", RedirectPolicy::no_follow()));
  EXPECT_TRUE(build_network_client("agent\twith tab", RedirectPolicy::no_follow()));
}

TEST_F(HttpClientTest, PostJsonAndBodies) {
  auto r = wait(client()->post_json(server.url("/echo"), AsyncBody::from_string("{\"a\":1}")));
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_TRUE(r->body.text().starts_with("POST\n"));
  EXPECT_NE(r->body.text().find("content-type: application/json\n"), std::string_view::npos);
  EXPECT_TRUE(r->body.text().ends_with("\n{\"a\":1}"));

  // Only what is left of an in-memory body is sent.
  auto partial = wait(client()->post_json(server.url("/echo"), AsyncBody::from_bytes({'a', 'b', 'c', 'd'}, 2)));
  ASSERT_TRUE(partial);
  EXPECT_TRUE(partial->body.text().ends_with("\n\ncd"));

  // post_json never follows.
  auto redirect = wait(client()->post_json(server.url("/redirect/1"), AsyncBody::from_string("{}")));
  ASSERT_TRUE(redirect);
  EXPECT_EQ(redirect->status, 302);

  int calls = 0;
  auto failing = AsyncBody::from_reader([&](std::span<uint8_t>) -> util::Result<size_t> {
    ++calls;
    return util::fail("disk gone");
  });
  auto read_error = wait(client()->post_json(server.url("/echo"), std::move(failing)));
  ASSERT_FALSE(read_error);
  EXPECT_NE(read_error.error().to_string().find("disk gone"), std::string::npos);
}

TEST_F(HttpClientTest, InvalidUrlsFailAtOnce) {
  auto r = wait(client()->get("not a url", {}, true));
  ASSERT_FALSE(r);
  auto unparsable = wait(client()->get("http://[::1", {}, true));
  EXPECT_FALSE(unparsable);
  EXPECT_EQ(server.requests(), 0);
}

TEST(BlockedHttpClient, RefusesEverything) {
  BlockedHttpClient blocked;
  EXPECT_EQ(blocked.user_agent(), std::nullopt);
  auto r = wait(blocked.get("http://127.0.0.1:1/", {}, true));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "BlockedHttpClient disallowed request");
  EXPECT_EQ(wait(blocked.post_json("http://127.0.0.1:1/", {})).error().to_string(),
            "BlockedHttpClient disallowed request");
}

}  // namespace
}  // namespace http_client
