/*
 * Checks how a web build's folder is served over HTTP. Open takes the root folder, and Serve turns
 * a request into a response, or into nothing when the path is no file and another handler should
 * answer. Every test runs on a small real folder tree with compressed copies and symbolic links,
 * built anew each time. The tests cover types and headers, the choice of a compressed copy, paths
 * that try to leave the root, and roots that cannot be opened.
 */
#include "server/web/StaticFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace GameServer {
namespace {

namespace fs = std::filesystem;

// A web build's folder, a secret beside it and links that point in and out.
class StaticFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("static_files_test_" + std::to_string(::getpid()));
        // The name holds only the process id, so tests in one process share it. Whatever an
        // earlier test or a stopped run left must go first, because creating a link that already
        // exists throws.
        fs::remove_all(base);
        root = base / "web";
        fs::create_directories(root / "sub");
        Write(root / "index.html", "<html>index</html>");
        // Each copy holds its own plain text instead of real compressed data, so the body alone
        // tells which file was sent. game.js gets no .br copy on purpose of the fallback case.
        Write(root / "game.wasm", "wasm-raw");
        Write(root / "game.wasm.gz", "wasm-gzip");
        Write(root / "game.wasm.br", "wasm-brotli");
        Write(root / "game.js", "js-raw");
        Write(root / "game.js.gz", "js-gzip");
        Write(root / "sub" / "index.html", "<html>sub</html>");
        Write(base / "secret.txt", "secret");
        // Three kinds of link: a file link out of the root, one that stays inside, and a folder
        // link to the parent, through which the secret could be reached by a path without "..".
        fs::create_symlink(base / "secret.txt", root / "out-link.txt");
        fs::create_symlink(root / "game.js", root / "in-link.js");
        fs::create_directory_symlink(base, root / "up");
        std::string error;
        auto opened = StaticFiles::Open(root, error);
        // Stops here if the root cannot be opened, before the result is dereferenced.
        ASSERT_TRUE(opened) << error;
        files.emplace(std::move(*opened));
    }
    void TearDown() override { fs::remove_all(base); }
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    static void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    // An empty result means the request is not one for files, which differs from an error
    // response. With no encoding given the header is left out.
    std::optional<HttpResponse> Get(std::string path, std::string acceptEncoding = "", std::string method = "GET") {
        HttpRequest request;
        request.method = std::move(method);
        request.path = std::move(path);
        if (!acceptEncoding.empty()) request.SetHeader("accept-encoding", std::move(acceptEncoding));
        return files->Serve(request);
    }
    // A missing header reads as an empty string, so expecting "" means the header is not set.
    static std::string HeaderOf(const HttpResponse& response, const std::string& name) {
        for (const auto& [k, v] : response.headers)
            if (k == name) return v;
        return {};
    }

    fs::path base, root;
    std::optional<StaticFiles> files;
};

TEST_F(StaticFilesTest, FilesAndFoldersAreServedWithTheirTypeAndIsolationHeaders) {
    // "/sub" without its slash gets the index directly with 200, not a redirect. "/game%2Ejs" is
    // decoded to "/game.js" before the lookup, and a link that stays inside the root is followed.
    struct Case {
        const char* path;
        const char* body;
        const char* type;
    } cases[] = {
        {"/", "<html>index</html>", "text/html; charset=utf-8"},
        {"/index.html", "<html>index</html>", "text/html; charset=utf-8"},
        {"/sub/", "<html>sub</html>", "text/html; charset=utf-8"},
        {"/sub", "<html>sub</html>", "text/html; charset=utf-8"},
        {"/game.wasm", "wasm-raw", "application/wasm"},
        {"/game%2Ejs", "js-raw", "text/javascript; charset=utf-8"},
        {"/in-link.js", "js-raw", "text/javascript; charset=utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto answer = Get(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, c.body);
        EXPECT_EQ(answer->contentType, c.type);
        // Browsers need this header and the next together to treat a page as cross-origin
        // isolated, which shared memory for WebAssembly threads depends on.
        EXPECT_EQ(HeaderOf(*answer, "Cross-Origin-Opener-Policy"), "same-origin");
        EXPECT_EQ(HeaderOf(*answer, "Cross-Origin-Embedder-Policy"), "require-corp");
        // The .gz and .br copies exist, but a request that names no encoding gets the raw file.
        EXPECT_EQ(HeaderOf(*answer, "Content-Encoding"), "");
    }
    const auto head = Get("/game.wasm", "", "HEAD");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    EXPECT_FALSE(Get("/game.wasm", "", "POST")) << "only GET and HEAD are files' business";
    EXPECT_FALSE(Get("/missing.js")) << "the API answers what is no file";
    EXPECT_FALSE(Get("/v3/games/players"));
}

TEST_F(StaticFilesTest, ThePrecompressedCopyABrowserAcceptsIsSent) {
    // Brotli wins over gzip even when listed last. A weight of zero, written 0 or 0.0, rules an
    // encoding out: "br;q=0, gzip;q=0.8" gives the gzip copy, and with both at zero the raw file
    // is sent.
    struct Case {
        const char* path;
        const char* accept;
        const char* body;
        const char* encoding;
    } cases[] = {
        {"/game.wasm", "gzip, deflate, br", "wasm-brotli", "br"},
        {"/game.wasm", "gzip", "wasm-gzip", "gzip"},
        {"/game.wasm", "br;q=0, gzip;q=0.8", "wasm-gzip", "gzip"},
        {"/game.wasm", "br;q=0.0, gzip;q=0", "wasm-raw", ""},
        {"/game.wasm", "identity", "wasm-raw", ""},
        {"/game.js", "br, gzip", "js-gzip", "gzip"},  // no .br copy
        {"/index.html", "br, gzip", "<html>index</html>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with " + c.accept);
        const auto answer = Get(c.path, c.accept);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, c.body);
        EXPECT_EQ(HeaderOf(*answer, "Content-Encoding"), c.encoding);
        // The type follows the path that was asked for, not the .br or .gz file that was read.
        EXPECT_EQ(answer->contentType, std::string(c.path) == "/index.html" ? "text/html; charset=utf-8"
                                       : std::string(c.path) == "/game.js"  ? "text/javascript; charset=utf-8"
                                                                            : "application/wasm");
        // Expected on raw answers too, since another browser could get a compressed copy from the
        // same path and caches must keep them apart.
        EXPECT_EQ(HeaderOf(*answer, "Vary"), "Accept-Encoding");
    }
}

TEST_F(StaticFilesTest, NothingOutsideTheRootIsEverRead) {
    // Refused by their form, wherever they lead: "/./index.html" and "/sub/.." would stay inside
    // the root. The others hide dots, a slash, a backslash or a zero byte behind escapes, have a
    // broken escape such as "%zz" or "%2", or do not start with exactly one slash.
    const char* refused[] = {
        "/../secret.txt",
        "/sub/../../secret.txt",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2Fsecret.txt",
        "/./index.html",
        "/sub/..",
        "/..%5csecret.txt",
        "/a%00b",
        "//etc/passwd",
        "/%zz",
        "/%2",
        "relative.txt",
    };
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        const auto answer = Get(path);
        // A bad path is answered here with 400 and not left to another handler.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        // Some of the paths contain this word themselves, so the error text must not repeat the
        // path either.
        EXPECT_EQ(answer->body.find("secret"), std::string::npos);
    }
    // Links that lead out of the root are no files of it.
    for (const char* path : {"/out-link.txt", "/up/secret.txt"}) {
        SCOPED_TRACE(path);
        const auto answer = Get(path);
        // Treated like a missing file, with no answer instead of a 400. The message is only built
        // on failure, when there is an answer to read.
        EXPECT_FALSE(answer) << answer->body;
    }
}

TEST_F(StaticFilesTest, ARootThatIsNoFolderIsRefused) {
    std::string error;
    EXPECT_FALSE(StaticFiles::Open(base / "missing", error));
    // The message has to name the path that could not be opened.
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    // Emptied so that the last check sees only what the second call wrote.
    error.clear();
    // This path exists but is a regular file, so existence alone does not make a root.
    EXPECT_FALSE(StaticFiles::Open(root / "index.html", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace GameServer
