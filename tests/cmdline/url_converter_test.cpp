#include "cmdline/URLConverter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using U = URLConverter;

struct Split {
  const char* Input;
  const char* Parts[U::UET_NUMBER_OF_ELEMENTS];  // protocol, user, password, address, port, path, file
  const char* Output;
};

std::string Joined(const URLConverter& Converter) {
  std::string Output = "old contents";
  Converter.ToString(Output);
  return Output;
}

TEST(URLConverterTest, SplitsAndJoins) {
  const Split Cases[] = {
      {"http://SERVER/index.html", {"http", "", "", "SERVER", "", "", "index.html"},
       "http://SERVER/index.html"},
      {"ftp://USER@SERVER:2121/pub/sub/file.txt",
       {"ftp", "USER", "", "SERVER", "2121", "pub/sub", "file.txt"},
       "ftp://USER@SERVER:2121/pub/sub/file.txt"},
      {"http://SERVER:80/a%20b/c+d.txt", {"http", "", "", "SERVER", "80", "a b", "c d.txt"},
       "http://SERVER/a%20b/c%20d.txt"},
      {"gopher://SERVER:70/x", {"gopher", "", "", "SERVER", "70", "", "x"}, "gopher://SERVER/x"},
      {"SERVER/pub/", {"", "", "", "SERVER", "", "pub", ""}, "SERVER/pub/"},
      {"http://SERVER/pub/%2BName%Y.txt", {"http", "", "", "SERVER", "", "pub", "+Name%Y.txt"},
       "http://SERVER/pub/%2BName%25Y.txt"},
      // User name and password split at the first ":" before the first "@".
      {"ftp://me:se:cret@host/f", {"ftp", "me", "se:cret", "host", "", "", "f"},
       "ftp://me:se%3Acret@host/f"},
      {"ftp://me:p%40ss@host:21/f", {"ftp", "me", "p@ss", "host", "21", "", "f"},
       "ftp://me:p%40ss@host/f"},
      // Without a slash the host part runs to the end.
      {"ftp://me:pw@host:2121", {"ftp", "me", "pw", "host", "2121", "", ""},
       "ftp://me:pw@host:2121/"},
      // "@" and ":" after the host part's slash belong to the path.
      {"http://host/a@b:c/d", {"http", "", "", "host", "", "a@b:c", "d"},
       "http://host/a%40b%3Ac/d"},
      {"http://SERVER//x", {"http", "", "", "SERVER", "", "", "x"}, "http://SERVER/x"},
      {"http://SERVER/a/b/c/", {"http", "", "", "SERVER", "", "a/b/c", ""},
       "http://SERVER/a/b/c/"},
      // Default protocols, never replacing a given one.
      {"WWW.example.org/x", {"http", "", "", "WWW.example.org", "", "", "x"},
       "http://WWW.example.org/x"},
      {"Ftp.example.org", {"ftp", "", "", "Ftp.example.org", "", "", ""}, "ftp://Ftp.example.org/"},
      {"gopher://www.example.org/", {"gopher", "", "", "www.example.org", "", "", ""},
       "gopher://www.example.org/"},
      // Ports: kept only where they differ from the usual one of http, https, ftp.
      {"HTTP://h:80/", {"HTTP", "", "", "h", "80", "", ""}, "HTTP://h/"},
      {"http://h:8080/", {"http", "", "", "h", "8080", "", ""}, "http://h:8080/"},
      {"https://h:443/", {"https", "", "", "h", "443", "", ""}, "https://h/"},
      {"https://h:80/", {"https", "", "", "h", "80", "", ""}, "https://h:80/"},
      {"sftp://h:22/", {"sftp", "", "", "h", "22", "", ""}, "sftp://h/"},
      {"h:8080/", {"", "", "", "h", "8080", "", ""}, "h/"},
      // Wildcards and other unlisted characters pass through.
      {"ftp://h/pub/*.txt?a=b;c,d~'()[]{}<>|^", {"ftp", "", "", "h", "", "pub", "*.txt?a=b;c,d~'()[]{}<>|^"},
       "ftp://h/pub/*.txt?a=b;c,d~'()[]{}<>|^"},
      {"", {"", "", "", "", "", "", ""}, "/"},
  };
  for (const Split& Case : Cases) {
    URLConverter Converter;
    Converter.FromString(Case.Input);
    for (int Element = 0; Element < U::UET_NUMBER_OF_ELEMENTS; Element++)
      EXPECT_STREQ(Converter.GetValue(U::URLElementTypeEnum(Element)), Case.Parts[Element])
          << Case.Input << " part " << Element;
    EXPECT_EQ(Joined(Converter), Case.Output) << Case.Input;
  }
}

TEST(URLConverterTest, FromStringReplacesEveryPart) {
  URLConverter Converter;
  Converter.FromString("ftp://a:b@c:1/d/e");
  Converter.FromString("x");
  EXPECT_EQ(Joined(Converter), "x/");
  Converter.FromString(nullptr);
  EXPECT_STREQ(Converter.GetValue(U::UET_ADDRESS), "");
}

TEST(URLConverterTest, JoinsPartsSetByHand) {
  URLConverter Converter;
  Converter.SetValue(U::UET_PROTOCOL, "ftp");
  Converter.SetValue(U::UET_PASSWORD, "unused");  // no user name: not written
  Converter.SetValue(U::UET_ADDRESS, "a/b host");
  Converter.SetValue(U::UET_PATH, "dir/");        // already ends in "/"
  Converter.SetValue(U::UET_FILENAME, "Sermon 2024+1.mp3");
  EXPECT_EQ(Joined(Converter), "ftp://a%2Fb%20host/dir/Sermon%202024%2B1.mp3");

  Converter.SetValue(U::UET_USERNAME, "me@home");
  Converter.SetValue(U::UET_PASSWORD, "p/w");
  EXPECT_EQ(Joined(Converter), "ftp://me%40home:p%2Fw@a%2Fb%20host/dir/Sermon%202024%2B1.mp3");

  URLConverter Copy(Converter);
  Converter.ClearAll();
  EXPECT_EQ(Joined(Converter), "/");
  EXPECT_STREQ(Copy.GetValue(U::UET_USERNAME), "me@home");
}

TEST(URLConverterTest, OutOfRangeElements) {
  URLConverter Converter;
  auto Bad = U::URLElementTypeEnum(7);
  auto Negative = U::URLElementTypeEnum(-1);
  Converter.SetValue(Bad, "x");
  Converter.SetValue(Negative, "x");
  Converter.SetValue(U::UET_ADDRESS, nullptr);
  EXPECT_EQ(Converter.GetValue(Bad), nullptr);
  EXPECT_EQ(Converter.GetValue(Negative), nullptr);
  EXPECT_EQ(Joined(Converter), "/");
}

struct Coded {
  std::string Input;
  std::string Output;
};

TEST(URLConverterTest, DecodesEscapes) {
  const Coded Cases[] = {
      {"%41", "A"},         {"%4", "%4"},        {"%G1", "%G1"},      {"a+b", "a b"},
      {"%2b%2B", "++"},     {"%", "%"},          {"100%", "100%"},    {"%%41", "%A"},
      {"a%00b", "a"},       {"%e2%82%AC", "\xE2\x82\xAC"},             {"", ""},
  };
  for (const Coded& Case : Cases) {
    std::string Source = Case.Input, Dest = "old";
    DecodeElement(Source, Dest);
    EXPECT_EQ(Dest, Case.Output) << Case.Input;
  }
}

TEST(URLConverterTest, EncodesExactlyTheListedBytes) {
  const Coded Cases[] = {
      {"@%:+ $\"!#`&\\", "%40%25%3A%2B%20%24%22%21%23%60%26%5C"},
      {"?=;,*~'()[]{}<>|^", "?=;,*~'()[]{}<>|^"},
      {std::string("\x01\x1F\x7F\x80\xFF", 5), "%01%1F%7F%80%FF"},
      {"a/b", "a/b"},
      {"", ""},
  };
  for (const Coded& Case : Cases) {
    std::string Source = Case.Input, Dest = "old";
    EncodeElement(Source, Dest, false);
    EXPECT_EQ(Dest, Case.Output) << Case.Input;
  }
  std::string Source = "a/b", Dest;
  EncodeElement(Source, Dest, true);
  EXPECT_EQ(Dest, "a%2Fb");
  // Source and Dest may be the same string.
  EncodeElement(Source, Source, true);
  EXPECT_EQ(Source, "a%2Fb");
  DecodeElement(Source, Source);
  EXPECT_EQ(Source, "a/b");
}

}  // namespace
