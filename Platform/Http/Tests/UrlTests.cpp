// Addresses split into the parts a transfer uses.

#include "Http/Url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One address and the parts expected from it. The query keeps its leading question mark and is
// empty when there is none.
struct CUrlCase {
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    const char* path;
    const char* query;
    const char* normalized;
};

// The scheme is lowered while the host keeps its case. A missing path becomes "/", and a missing
// port becomes 80 or 443 in the port field without being written into the normalized address.
// Existing escapes such as %7B are not encoded again.
TEST(SplitUrl, AbsoluteHttpAndHttpsAddresses)
{
    const CUrlCase cases[] = {
        {"http://127.0.0.1:8080/svc/getFormById?formId=%7Ba%7D", "http", "127.0.0.1", 8080, "/svc/getFormById",
         "?formId=%7Ba%7D", "http://127.0.0.1:8080/svc/getFormById?formId=%7Ba%7D"},
        {"https://forms.example", "https", "forms.example", 443, "/", "", "https://forms.example/"},
        {"HTTP://Forms.Example/a", "http", "Forms.Example", 80, "/a", "", "http://Forms.Example/a"},
        // Spaces and letters outside ASCII travel percent-encoded.
        {"http://h/lietuvi\xc5\xb3 forma?q=\xc5\xbe", "http", "h", 80, "/lietuvi%c5%b3%20forma", "?q=%c5%be",
         "http://h/lietuvi%c5%b3%20forma?q=%c5%be"},
        {"http://[::1]:81/", "http", "[::1]", 81, "/", "", "http://[::1]:81/"},
    };
    for (const CUrlCase& c : cases) {
        Http::CUrl url;
        Http::CError error;
        ASSERT_TRUE(Http::SplitUrl(c.text, url, error)) << c.text << ": " << error.text;
        EXPECT_EQ(url.scheme, c.scheme) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.path, c.path) << c.text;
        EXPECT_EQ(url.query, c.query) << c.text;
        EXPECT_EQ(url.normalized, c.normalized) << c.text;
    }

    Http::CUrl url;
    Http::CError error;
    // User and password come out decoded: %40 stands for the "@" that would otherwise end the user
    // part.
    ASSERT_TRUE(Http::SplitUrl("http://ona:sl%40ptas@h/", url, error));
    EXPECT_EQ(url.user, "ona");
    EXPECT_EQ(url.password, "sl@ptas");
}

// No scheme, another scheme, no host, or a port above 65535 must each fail as badUrl.
TEST(SplitUrl, AnythingElseIsABadAddress)
{
    for (const char* text : {"", "forms.example/a", "ftp://forms.example/a", "file:///etc/passwd", "http://h:99999/",
                             "http://:80/", "javascript:alert(1)"}) {
        Http::CUrl url;
        Http::CError error;
        EXPECT_FALSE(Http::SplitUrl(text, url, error)) << text;
        EXPECT_EQ(error.code, Http::TErrorCode::badUrl) << text;
        // The message has to quote the address it refuses.
        EXPECT_NE(error.text.find(text), std::string::npos) << error.text;
    }
}

} // namespace
