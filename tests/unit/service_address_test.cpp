// The web service's address: the stored setting, its parsing, and where every
// request, link and page then goes.
#include <gtest/gtest.h>
#include <string>
#include "net/multipart.h"
#include "net/service_address.h"
#include "net/upload.h"
#include "net/version_check.h"
#include "platform/advapi32.h"
#include "settings/settings.h"
#include "tests/sim/sim.h"

using namespace corvane;

namespace {

const std::string kDefaultHost(std::begin(kServiceHost), std::end(kServiceHost) - 1);

// Every test leaves the process on the built-in service, as the others expect it.
struct ServiceGuard {
  ~ServiceGuard() { UseServiceAddress(u""); }
};

}  // namespace

TEST(ServiceAddress, ParsesBaseAddressesAndDerivesTheLinkPrefix) {
  struct Case {
    std::u16string text;
    std::string prefix;  // empty: refused
    std::u16string host = u"";
    std::uint16_t port = 0;
    std::u16string basePath = u"";
  };
  const std::u16string longPath = u"/" + std::u16string(245, u'p');
  const std::u16string longest = u"http://h" + longPath + u"/";  // 255 characters
  const Case cases[] = {
      {u"http://example.org", "http://example.org/", u"example.org", 80},
      {u"https://shots.example.org", "https://shots.example.org/", u"shots.example.org", 443},
      {u"HTTPS://Shots.Example.ORG/", "https://shots.example.org/", u"shots.example.org", 443},
      {u"http://10.0.0.5:8080", "http://10.0.0.5:8080/", u"10.0.0.5", 8080},
      {u"https://example.org/shots", "https://example.org/shots/", u"example.org", 443, u"/shots"},
      {u"https://example.org/shots/", "https://example.org/shots/", u"example.org", 443, u"/shots"},
      {u"https://example.org:8443/a/b%20c/", "https://example.org:8443/a/b%20c/", u"example.org", 8443, u"/a/b%20c"},
      {u"https://example.org:443/", "https://example.org/", u"example.org", 443},
      {u"https://example.org:80", "https://example.org:80/", u"example.org", 80},
      {u"http://h:65535/", "http://h:65535/", u"h", 65535},
      {u"http://h:00080", "http://h/", u"h", 80},
      {u"https://[::1]:8443/x", "https://[::1]:8443/x/", u"::1", 8443, u"/x"},
      {u"http://[2001:DB8::1]", "http://[2001:db8::1]/", u"2001:db8::1", 80},
      {u"http://[::ffff:192.0.2.1]/", "http://[::ffff:192.0.2.1]/", u"::ffff:192.0.2.1", 80},
      {longest, "http://h" + sim::utf8(longPath) + "/", u"h", 80, longPath},
      {longest + u"p", ""},
      {u"", ""},
      {u"example.org", ""},
      {u"ftp://example.org", ""},
      {u"http:/example.org", ""},
      {u"http:///shots", ""},
      {u"http://user@example.org", ""},
      {u"https://user:secret@example.org/", ""},
      {u"http://example.org:0", ""},
      {u"http://example.org:65536", ""},
      {u"http://example.org:", ""},
      {u"http://example.org:8o", ""},
      {u"http://example.org/shots?x=1", ""},
      {u"http://example.org/#top", ""},
      {u"http://example.org\\shots", ""},
      {u" http://example.org", ""},
      {u"http://example.org/a b", ""},
      {u"http://example.org\r\n", ""},
      {u"http://ex\u00E4mple.org", ""},
      {u"http://example..org", ""},
      {u"http://example.org.", ""},
      {u"http://exa_mple.org", ""},
      {u"http://" + std::u16string(64, u'a') + u".org", ""},
      {u"http://10.1", ""},            // a resolver reads it as an address
      {u"http://999.0.0.1", ""},
      {u"http://017.0.0.1", ""},
      {u"http://example.org//shots", ""},
      {u"http://example.org/shots//", ""},
      {u"http://example.org/./shots", ""},
      {u"http://example.org/%zz", ""},
      {u"http://example.org/a\"b", ""},
      {u"http://::1/", ""},
      {u"http://[::1]x", ""},
      {u"http://[fe80::1%25eth0]", ""},
      {u"http://[1:2:3:4:5:6:7:8:9]", ""},
      {u"http://[1::2::3]", ""},
      {u"http://[example.org]", ""},
  };
  ASSERT_EQ(longest.size(), kServiceAddressMaxLength);
  for (const Case& c : cases) {
    SCOPED_TRACE(sim::utf8(c.text));
    std::optional<ServiceAddress> parsed = ParseServiceAddress(c.text);
    if (c.prefix.empty()) {
      EXPECT_FALSE(parsed);
      continue;
    }
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(parsed->basePath, c.basePath);
    EXPECT_EQ(parsed->secure, c.text.size() > 5 && (c.text[4] == u's' || c.text[4] == u'S'));
    EXPECT_EQ(LinkPrefixOf(*parsed), c.prefix);
  }
  EXPECT_EQ(LinkPrefixOf(DefaultServiceAddress()), "http://" + kDefaultHost + "/");
}

// From the stored value to the wire, the link, the saved copy and the download page.
TEST(ServiceAddress, EveryRequestGoesBelowTheStoredAddress) {
  ServiceGuard guard;
  const std::u16string key = kSettingsKey;
  struct Case {
    const char* what;
    void (*store)(const std::u16string& key);
    const char* host;
    const char* port;
    std::uint32_t flags;
    const char* base;    // before "/upload.php" and "/vcheck.php"
    const char* prefix;  // of links, and of the download page
    const char* site;    // in the version check's question
    const char* key = nullptr;  // the upload's field "key", or none
  };
  const std::uint32_t plain = kRequestFlags, secure = plain | 0x00800000u;
  // The longest address the setting takes: its links are still links of the service.
  static const std::u16string longest = u"https://a.b/" + std::u16string(243, u'p');
  static const std::string longBase = "/" + std::string(243, 'p'), longPrefix = "https://a.b" + longBase + "/";
  const Case cases[] = {
      {"the longest address taken", [](const std::u16string& k) { sim::regPutString(k, u"service", longest); }, "a.b",
       "443", secure, longBase.c_str(), longPrefix.c_str(), "a.b"},
      {"no settings key", [](const std::u16string&) {}, nullptr, "80", plain, "", nullptr, nullptr},
      {"https with a path",
       [](const std::u16string& k) { sim::regPutString(k, u"service", u"https://Shots.Example.org/team/"); },
       "shots.example.org", "443", secure, "/team", "https://shots.example.org/team/", "shots.example.org"},
      {"http with a port",
       [](const std::u16string& k) { sim::regPutString(k, u"service", u"http://10.0.0.5:8080"); }, "10.0.0.5", "8080",
       plain, "", "http://10.0.0.5:8080/", "10.0.0.5:8080"},
      {"stored without its terminator",
       [](const std::u16string& k) { sim::regPut(k, u"service", platform::REG_SZ, sim::utf16le(u"https://a.b", false)); },
       "a.b", "443", secure, "", "https://a.b/", "a.b"},
      {"garbage", [](const std::u16string& k) { sim::regPutString(k, u"service", u"https//shots"); }, nullptr, "80",
       plain, "", nullptr, nullptr},
      {"not a string", [](const std::u16string& k) { sim::regPutDword(k, u"service", 443); }, nullptr, "80", plain, "",
       nullptr, nullptr},
      {"an expandable string",
       [](const std::u16string& k) {
         sim::regPut(k, u"service", platform::REG_EXPAND_SZ, sim::utf16le(u"https://a.b", true));
       },
       nullptr, "80", plain, "", nullptr, nullptr},
      {"longer than the read takes",
       [](const std::u16string& k) { sim::regPutString(k, u"service", u"https://a.b/" + std::u16string(300, u'x')); },
       nullptr, "80", plain, "", nullptr, nullptr},
      // The upload key beside the address: sent to an own service only, and only as whole plain text.
      {"an address and its key",
       [](const std::u16string& k) {
         sim::regPutString(k, u"service", u"https://a.b");
         sim::regPutString(k, u"key", u"Zq-3_x~!");
       },
       "a.b", "443", secure, "", "https://a.b/", "a.b", "Zq-3_x~!"},
      {"a key without an address", [](const std::u16string& k) { sim::regPutString(k, u"key", u"Zq3"); }, nullptr,
       "80", plain, "", nullptr, nullptr},
      {"a key with a space",
       [](const std::u16string& k) {
         sim::regPutString(k, u"service", u"https://a.b");
         sim::regPutString(k, u"key", u"Zq 3");
       },
       "a.b", "443", secure, "", "https://a.b/", "a.b"},
      {"a key of 256 characters",
       [](const std::u16string& k) {
         sim::regPutString(k, u"service", u"https://a.b");
         sim::regPutString(k, u"key", std::u16string(256, u'k'));
       },
       "a.b", "443", secure, "", "https://a.b/", "a.b"},
  };
  const std::string defaultPrefix = "http://" + kDefaultHost + "/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::reset();
    c.store(key);
    const ServiceSetting stored = ReadServiceSetting();
    UseServiceAddress(stored.address, stored.key);
    EXPECT_EQ(sim::regKeysOpen(), 0);
    const std::string host = c.host ? c.host : kDefaultHost;
    const std::string prefix = c.prefix ? c.prefix : defaultPrefix;
    EXPECT_EQ(ServiceLinkPrefix(), prefix);

    // The upload, with a copy named after the identifier that follows the prefix.
    sim::putFile(u"C:\\Temp\\rar1.tmp", "JPEG");
    sim::putFolder(u"C:\\Saved");
    sim::scriptHttp({u"200", {prefix + "Zx3k"}, false});
    ASSERT_EQ(UploadPicture(nullptr, u"C:\\Temp\\rar1.tmp", {true, u"C:\\Saved"}).result, 1);
    const auto& connect = sim::last("InternetConnectW")->args;
    EXPECT_EQ(connect[1], "\"" + host + "\"");
    EXPECT_EQ(connect[2], c.port);
    EXPECT_EQ(connect[6], "0");  // no flags of its own
    const auto& open = sim::last("HttpOpenRequestW")->args;
    EXPECT_EQ(open[2], "\"" + std::string(c.base) + "/upload.php\"");
    EXPECT_EQ(open[6], std::to_string(c.flags));
    const std::string& sent = sim::lastHttpSend().body;
    const std::string keyPart = "content-disposition: form-data; name=\"key\"\r\n\r\n";
    if (c.key)
      EXPECT_TRUE(sent.ends_with(keyPart + c.key + "\r\n------BOUNDARYBOUNDARY------\r\n")) << sent;
    else
      EXPECT_EQ(sent.find(keyPart), std::string::npos);
    EXPECT_EQ(sim::fileBytes(u"C:\\Saved\\Zx3k.jpg"), "JPEG");
    EXPECT_EQ(sim::clipboardText(), prefix + "Zx3k");

    // The version check, answered Yes.
    sim::scriptHttp({u"200", {"2.7"}, false});
    sim::script("MessageBoxW", platform::IDYES);
    OfferNewVersion(CheckVersion().value_or(u"?"));
    EXPECT_EQ(sim::last("HttpOpenRequestW")->args[2], "\"" + std::string(c.base) + "/vcheck.php\"");
    const std::string site = c.site ? c.site : kDefaultHost;
    ASSERT_EQ(sim::boxes().size(), 1u);
    EXPECT_TRUE(sim::boxes()[0].text.ends_with(u"go to " + sim::utf16(site) + u" and get it?"));
    ASSERT_EQ(sim::launches().size(), 2u);
    EXPECT_EQ(sim::launches()[1].file, sim::utf16(prefix + "download/"));
    EXPECT_EQ(sim::internetHandlesOpen(), 0);
  }
}
