#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace sonotime {

// The page's own files, served from memory: nothing is ever read from the disk for a request.
// "@TOKEN@" in the page stands for the access token, which its links to the others carry.
struct LiveViewPage {
    QByteArray html;
    QByteArray css;
    QByteArray script;
};

// What the page shows of the run, made on the user-interface thread and handed over whole.
struct LiveViewContent {
    QByteArray state;  // JSON on one line: the run, its rows and results
    // What the open streams are sent of it, when they need less than the whole state (the
    // picture changed, the rows did not); empty: the state.
    QByteArray update;
    QByteArray csv;       // the run's table as CSV
    QByteArray workbook;  // the run as an .xlsx workbook; empty while it is measured
    QByteArray fileName;  // the downloads' name without extension: letters, digits and '-'
    QByteArray chartSvg;  // the signal's chart with the crossings, and the crossing plots
};

// How much one viewer, or all of them, may ask of the server.
struct LiveViewLimits {
    int maxViewers = 100;         // open live streams; one more is answered 503
    int maxConnections = 256;     // streams and other requests at once; more wait to be taken
    int maxRequestBytes = 8192;   // request line and headers together; more is answered 431
    int requestTimeoutMs = 5000;  // a request must have arrived whole by then
    int writeTimeoutMs = 10000;   // a response or stream whose bytes do not move is dropped
    qint64 maxQueuedBytes = 512 * 1024;  // a stream further behind than this is dropped
    int heartbeatMs = 15000;             // a stream quiet for this long gets a comment line
};

// A small web server for the live view: read-only by construction. It answers only GET of a
// fixed set of routes, each only with the access token that is made new at every start; a
// request for another path gets 404, one without the token 403, and nothing a request says
// reaches the measurement or the document. Every connection is bounded in what it may send, how
// long it may take and how far it may fall behind; the page's live stream is server-sent events.
//
// The server runs on a thread of its own. Publish() only swaps the content under a short lock,
// so the window's thread never waits for a viewer.
class LiveViewServer {
  public:
    static constexpr quint16 DefaultPort = 8080;

    explicit LiveViewServer(LiveViewPage page, LiveViewLimits limits = {});
    ~LiveViewServer();
    LiveViewServer(const LiveViewServer&) = delete;
    LiveViewServer& operator=(const LiveViewServer&) = delete;

    // Listens on `address` at `port`; without a port at 8080, or where that is taken at a free
    // port the system chooses. A new token is made. Returns an empty text, or why the server
    // could not listen. A running server is stopped first.
    QString Start(const QHostAddress& address, std::optional<quint16> port = std::nullopt);
    // Closes every connection and frees the port; returns once they are closed.
    void Stop();

    bool Running() const { return worker != nullptr; }
    quint16 Port() const { return port; }
    // The access token of this start: the page's address carries it as "?token=...".
    const QString& Token() const { return token; }
    // The live streams open now.
    int Viewers() const { return viewers.load(); }
    // The path and query of the page with the token, for an address such as
    // "http://192.168.1.20:8080" + PagePathWithToken().
    QString PagePathWithToken() const { return QStringLiteral("/?token=") + token; }

    // Hands the page new content; the streams get it at once. Called on the thread that
    // starts and stops the server; it never waits for a viewer.
    void Publish(LiveViewContent content);

    class Worker;

  private:
    const LiveViewPage page;
    const LiveViewLimits limits;
    QThread* thread = nullptr;
    Worker* worker = nullptr;
    quint16 port = 0;
    QString token;
    std::atomic<int> viewers{0};

    // Shared with the worker: the newest content and whether the worker was told of it.
    struct Shared {
        std::mutex mutex;
        std::shared_ptr<const LiveViewContent> content;
        std::atomic<bool> wakePending{false};
    };
    std::shared_ptr<Shared> shared;
};

}  // namespace sonotime
