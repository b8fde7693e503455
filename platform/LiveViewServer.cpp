/*
 * Serves a live view of published results to browsers over HTTP, from a thread of its own. Publish
 * stores the newest content under a mutex and wakes the Worker, which lives on that thread and
 * owns the listening port and the sockets. A request goes from Accept through Read and Respond to
 * either Answer, which sends one response and closes, or OpenStream, which keeps the connection
 * open for the events Broadcast sends. Start creates token, thread and worker in that order, and
 * Stop undoes them. Both wait for the worker's thread, so neither may be called from it.
 */
#include "LiveViewServer.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <array>
#include <vector>

#include <zlib.h>

namespace sonotime {
namespace {

// Every answer but the live stream closes its connection: nothing of a request is kept beyond
// it, and a request body or pipelined requests are never read.
QByteArray Response(QByteArrayView status, QByteArrayView type, const QByteArray& body,
                    QByteArrayView extraHeaders = {}) {
    QByteArray text;
    text.reserve(body.size() + 400);
    text += "HTTP/1.1 ";
    text += status;
    text += "\r\nContent-Type: ";
    text += type;
    // The length is that of the body as sent, so for a compressed body it is the compressed size.
    text += "\r\nContent-Length: ";
    text += QByteArray::number(body.size());
    text +=
        "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
        "Referrer-Policy: no-referrer\r\n"
        "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
        "img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; "
        "frame-ancestors 'none'\r\nConnection: close\r\n";
    // The blank line that ends the head follows directly, so each extra header must bring its own
    // "\r\n".
    text += extraHeaders;
    text += "\r\n";
    text += body;
    return text;
}

// The status line doubles as the body's text. It is read up to its terminating zero, so pass a
// string literal, not a slice of a longer text.
QByteArray Refusal(QByteArrayView status, QByteArrayView extraHeaders = {}) {
    return Response(status, "text/plain; charset=utf-8", QByteArray(status.data()) + "\n",
                    extraHeaders);
}

// A blank picture until the first content arrives, so that an image never fails to load.
const QByteArray EmptySvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"></svg>";

enum class Route { Page, Style, Script, Events, State, Csv, Workbook, Chart };

struct RouteName {
    QByteArrayView path;
    Route route;
};

// The server's whole address space.
constexpr std::array<RouteName, 8> Routes{{{"/", Route::Page},
                                           {"/live.css", Route::Style},
                                           {"/live.js", Route::Script},
                                           {"/events", Route::Events},
                                           {"/state.json", Route::State},
                                           {"/run.csv", Route::Csv},
                                           {"/run.xlsx", Route::Workbook},
                                           {"/chart.svg", Route::Chart}}};

// The match is exact, in case and to the last byte: "/live.css" is found, "/Live.css" and
// "/live.css/" are not. The query must have been cut off before.
std::optional<Route> RouteOf(QByteArrayView path) {
    for (const RouteName& name : Routes) {
        if (name.path == path) {
            return name.route;
        }
    }
    return std::nullopt;
}

// Compares in a time that does not depend on where the texts first differ.
bool SameToken(QByteArrayView given, QByteArrayView token) {
    // An empty token matches nothing, so a worker without a token would refuse every request
    // instead of admitting those with "token=".
    if (given.size() != token.size() || token.isEmpty()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < token.size(); ++i) {
        // Differing bits are gathered and never cleared: 'a' against 'b' gives 3, and the result
        // stays non-zero whatever follows, while the loop still runs to the end.
        difference |= static_cast<unsigned char>(given[i] ^ token[i]);
    }
    return difference == 0;
}

// The value of "token=" in a query, or nothing.
std::optional<QByteArrayView> TokenIn(QByteArrayView query) {
    // Takes the query apart at each '&', and the first "token=" wins. For "a=1&token=ff" the first
    // part is "a=1", the rest "token=ff", and the result "ff". Nothing is percent-decoded, which
    // the token's hexadecimal digits do not need.
    while (!query.isEmpty()) {
        const qsizetype end = query.indexOf('&');
        const QByteArrayView part = end < 0 ? query : query.first(end);
        if (part.startsWith("token=")) {
            return part.sliced(6);
        }
        query = end < 0 ? QByteArrayView() : query.sliced(end + 1);
    }
    return std::nullopt;
}

// Whether the request's head says the client takes gzip-compressed bodies.
bool AcceptsGzip(QByteArrayView head) {
    // Header names may come in any case, so the search runs on a lower-case copy. The leading line
    // break ties the match to the start of a line, and the end is sought one byte further on so as
    // not to find that same break again.
    const QByteArray lower = head.toByteArray().toLower();
    const qsizetype start = lower.indexOf("\naccept-encoding:");
    if (start < 0) {
        return false;
    }
    const qsizetype end = lower.indexOf('\n', start + 1);
    return lower.mid(start, end < 0 ? -1 : end - start).contains("gzip");
}

// `bytes` in the gzip format, or nothing when zlib fails.
QByteArray Gzip(const QByteArray& bytes) {
    z_stream stream{};
    // 15 + 16: the largest window, with gzip's header and trailer.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    // deflateBound gives room for the worst case, so the single deflate call with Z_FINISH can
    // complete the stream; the array is cut to the bytes produced afterwards.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

// Four random words from the system's generator make 128 bits, written as 32 hexadecimal digits.
// Each word is padded to eight, 0x1f becoming "0000001f", so the length is the same for every
// token.
QString NewToken() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString text;
    for (quint32 word : words) {
        text += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    }
    return text;
}

}  // namespace

// The part of the server that runs on its own thread. It is created on the thread that calls Start
// and then moved, so the constructor opens nothing: the port and the timer are made in Listen,
// which already runs on the new thread. No connection needs a lock, because they are handled on
// that thread alone.
class LiveViewServer::Worker : public QObject {
  public:
    Worker(LiveViewServer& owner) : owner(owner), shared(owner.shared) { clock.start(); }

    QString Listen(const QHostAddress& address, std::optional<quint16> port) {
        server = new QTcpServer(this);
        bool listening = server->listen(address, port.value_or(DefaultPort));
        // Only a caller that named no port gets another: when the default port is taken, port 0
        // lets the system choose a free one. A port that was asked for and is in use is reported
        // as an error.
        if (!listening && !port && server->serverError() == QAbstractSocket::AddressInUseError) {
            listening = server->listen(address, 0);
        }
        if (!listening) {
            return server->errorString();
        }
        listenPort = server->serverPort();
        QObject::connect(server, &QTcpServer::newConnection, this, [this] { Accept(); });
        ticker = new QTimer(this);
        // The timeouts and the heartbeat are checked at this pace, so each can act up to about a
        // quarter of a second late.
        ticker->setInterval(250);
        QObject::connect(ticker, &QTimer::timeout, this, [this] { Tick(); });
        ticker->start();
        return {};
    }

    quint16 ListenPort() const { return listenPort; }

    // Closes the port and every connection at once, queued bytes and all.
    void CloseAll() {
        if (server != nullptr) {
            server->close();
        }
        for (Connection& connection : connections) {
            // Aborting emits the disconnected signal at once; with the signals cut first, Closed
            // is not called for a socket that is about to be deleted.
            connection.socket->disconnect(this);
            connection.socket->abort();
            delete connection.socket;
        }
        connections.clear();
        owner.viewers.store(0);
    }

    // The newest content goes to every stream.
    void Broadcast() {
        // The flag is cleared before the content is read. A Publish that comes in between then
        // queues another Broadcast, at worst sending the same content twice; cleared afterwards,
        // that content could wait unsent until the next Publish.
        shared->wakePending.store(false);
        const auto content = Latest();
        if (content == nullptr) {
            return;
        }
        // Built once for all streams. Send may abort a socket in the loop below but does not
        // remove its entry, so the loop stays valid; DropClosed removes such entries after it.
        const QByteArray event = StateEvent(*content, content->update);
        for (Connection& connection : connections) {
            if (connection.stream) {
                Send(connection, event);
            }
        }
        DropClosed();
    }

  private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray request;
        qint64 openedMs = 0;
        // Set once a response or a stream has begun. From then on input is discarded, and the
        // write timeout applies instead of the request timeout.
        bool answered = false;
        bool stream = false;
        bool closing = false;
        qint64 queued = 0;          // bytes waiting at the last look
        qint64 lastProgressMs = 0;  // when the queue last shrank or was empty
        qint64 lastSentMs = 0;
    };

    // The lock covers only the copy of the pointer. The content it points to is constant, so a
    // caller can go on using it while Publish puts a newer one in its place.
    std::shared_ptr<const LiveViewContent> Latest() const {
        std::lock_guard lock(shared->mutex);
        return shared->content;
    }

    static QByteArray StateEvent(const LiveViewContent& content, const QByteArray& update = {}) {
        // Open streams get the update where there is one, and a new stream gets the full state to
        // start from. The data must be a single line, since a line break inside it would end the
        // "data:" field.
        const QByteArray& data = update.isEmpty() ? content.state : update;
        QByteArray event;
        event.reserve(data.size() + 16);
        event += "data: ";
        event += data;
        event += "\n\n";
        return event;
    }

    // The signal handlers hold the socket and look its entry up each time, because a pointer into
    // the vector goes stale when Accept adds or DropClosed removes an entry.
    Connection* Find(QTcpSocket* socket) {
        for (Connection& connection : connections) {
            if (connection.socket == socket) {
                return &connection;
            }
        }
        return nullptr;
    }

    // Takes the waiting connections while there is room; beyond the bound the rest wait in the
    // system's queue until connections close, so a burst of requests is served, not refused.
    void Accept() {
        while (static_cast<int>(connections.size()) < owner.limits.maxConnections) {
            QTcpSocket* socket = server->nextPendingConnection();
            if (socket == nullptr) {
                break;
            }
            // Bounds what Qt buffers for a client. The one byte beyond the limit is what lets Read
            // tell a request that is too long from one that just fits.
            socket->setReadBufferSize(owner.limits.maxRequestBytes + 1);
            Connection connection;
            connection.socket = socket;
            connection.openedMs = clock.elapsed();
            connection.lastProgressMs = connection.openedMs;
            connections.push_back(connection);
            QObject::connect(socket, &QIODevice::readyRead, this, [this, socket] { Read(socket); });
            QObject::connect(socket, &QAbstractSocket::disconnected, this,
                             [this, socket] { Closed(socket); });
        }
        const bool full = static_cast<int>(connections.size()) >= owner.limits.maxConnections;
        if (full && !acceptingPaused) {
            server->pauseAccepting();
        } else if (!full && acceptingPaused) {
            server->resumeAccepting();
        }
        // Remembered so that the server is paused and resumed only when the state changes, and so
        // that DropClosed knows to come back here when a place is free.
        acceptingPaused = full;
    }

    void Read(QTcpSocket* socket) {
        Connection* connection = Find(socket);
        if (connection == nullptr) {
            return;
        }
        if (connection->answered) {
            // Nothing after the request is read: a stream's viewer only listens.
            socket->skip(socket->bytesAvailable());
            return;
        }
        const qint64 room = owner.limits.maxRequestBytes - connection->request.size();
        // Reads at most one byte past the limit. With a limit of 1000 and 990 bytes held, up to 11
        // are taken; if that makes 1001 without the end of the head, the request is refused with
        // 431. With 1000 or fewer it waits for more, until the request timeout.
        connection->request += socket->read(std::max<qint64>(room, 0) + 1);
        qsizetype headEnd = connection->request.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            headEnd = connection->request.indexOf("\n\n");
        }
        if (headEnd < 0) {
            if (connection->request.size() > owner.limits.maxRequestBytes) {
                Answer(*connection, Refusal("431 Request Header Fields Too Large"));
            }
            return;
        }
        if (headEnd > owner.limits.maxRequestBytes) {
            Answer(*connection, Refusal("431 Request Header Fields Too Large"));
            return;
        }
        // The head is a view into the request's own bytes, which Answer and OpenStream clear.
        // Respond must therefore be done with the head, and with every piece cut from it, before
        // it calls either, and return directly after.
        Respond(*connection, QByteArrayView(connection->request).first(headEnd));
    }

    void Respond(Connection& connection, QByteArrayView head) {
        const qsizetype lineEnd = head.indexOf('\n');
        QByteArrayView line = lineEnd < 0 ? head : head.first(lineEnd);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // For "GET /state.json?token=ab HTTP/1.1" the spaces are at 3 and 24, so the method is the
        // first 3 bytes and the target the 20 bytes from 4. A line with no space, with one only,
        // or with an empty method gets a 400.
        const qsizetype firstSpace = line.indexOf(' ');
        const qsizetype lastSpace = line.lastIndexOf(' ');
        if (firstSpace <= 0 || lastSpace <= firstSpace ||
            !line.sliced(lastSpace + 1).startsWith("HTTP/1.")) {
            Answer(connection, Refusal("400 Bad Request"));
            return;
        }
        const QByteArrayView method = line.first(firstSpace);
        const QByteArrayView target = line.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
        if (method != "GET") {
            Answer(connection, Refusal("405 Method Not Allowed", "Allow: GET\r\n"));
            return;
        }
        const qsizetype queryStart = target.indexOf('?');
        const QByteArrayView path = queryStart < 0 ? target : target.first(queryStart);
        const QByteArrayView query =
            queryStart < 0 ? QByteArrayView() : target.sliced(queryStart + 1);
        const std::optional<Route> route = RouteOf(path);
        if (!route) {
            Answer(connection, Refusal("404 Not Found"));
            return;
        }
        // The token is asked for on every route, the style sheet and the script included. An
        // unknown path has already been answered with 404, with or without a token.
        const std::optional<QByteArrayView> given = TokenIn(query);
        if (!given || !SameToken(*given, tokenBytes)) {
            Answer(connection, Refusal("403 Forbidden"));
            return;
        }
        // One snapshot serves the whole answer, so a download's bytes and its file name come from
        // the same Publish. It is null until the first one, and the fallbacks stand in for that
        // and for empty fields.
        const auto content = Latest();
        auto part = [&content](QByteArray LiveViewContent::*field, const QByteArray& fallback) {
            return content != nullptr && !((*content).*field).isEmpty() ? (*content).*field
                                                                        : fallback;
        };
        switch (*route) {
            case Route::Page:
                Answer(connection, Response("200 OK", "text/html; charset=utf-8", pageHtml));
                return;
            case Route::Style:
                Answer(connection, Response("200 OK", "text/css; charset=utf-8", owner.page.css));
                return;
            case Route::Script:
                Answer(connection,
                       Response("200 OK", "text/javascript; charset=utf-8", owner.page.script));
                return;
            case Route::State:
                Answer(connection,
                       Response("200 OK", "application/json", part(&LiveViewContent::state, "{}")));
                return;
            case Route::Csv:
                Answer(connection,
                       Response("200 OK", "text/csv; charset=utf-8",
                                part(&LiveViewContent::csv, ""), Download(content, ".csv")));
                return;
            case Route::Workbook:
                // An empty body would not open as a workbook, so there is no fallback here as
                // there is for the table's text.
                if (content == nullptr || content->workbook.isEmpty()) {
                    Answer(connection, Refusal("404 Not Found"));
                    return;
                }
                Answer(connection,
                       Response("200 OK",
                                "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                                content->workbook, Download(content, ".xlsx")));
                return;
            case Route::Chart:
                // Every viewer fetches each new picture: it is compressed once for all of them.
                if (content != nullptr && !content->chartSvg.isEmpty() && AcceptsGzip(head)) {
                    // When compression fails the result is empty, and the picture goes out
                    // uncompressed below.
                    if (const QByteArray& gzipped = GzippedChart(*content); !gzipped.isEmpty()) {
                        Answer(connection,
                               Response("200 OK", "image/svg+xml", gzipped,
                                        "Content-Encoding: gzip\r\nVary: Accept-Encoding\r\n"));
                        return;
                    }
                }
                Answer(connection, Response("200 OK", "image/svg+xml",
                                            part(&LiveViewContent::chartSvg, EmptySvg)));
                return;
            case Route::Events:
                OpenStream(connection, content);
                return;
        }
    }

    const QByteArray& GzippedChart(const LiveViewContent& content) {
        // Compares the buffers, not the bytes, so a repeated request costs next to nothing.
        // Keeping gzippedFrom holds the old buffer alive, so a newer picture cannot turn up at the
        // same address and be mistaken for it. A failed compression is remembered as well and not
        // tried again for that picture.
        if (!content.chartSvg.isSharedWith(gzippedFrom)) {
            gzippedFrom = content.chartSvg;
            gzippedChart = Gzip(content.chartSvg);
        }
        return gzippedChart;
    }

    static QByteArray Download(const std::shared_ptr<const LiveViewContent>& content,
                               const char* extension) {
        // The published name goes between the quotes as it is, so it must come without an
        // extension and must hold no quote or line break.
        const QByteArray name =
            content != nullptr && !content->fileName.isEmpty() ? content->fileName : "run";
        return "Content-Disposition: attachment; filename=\"" + name + extension + "\"\r\n";
    }

    void OpenStream(Connection& connection, const std::shared_ptr<const LiveViewContent>& content) {
        if (owner.viewers.load() >= owner.limits.maxViewers) {
            Answer(connection, Refusal("503 Service Unavailable", "Retry-After: 10\r\n"));
            return;
        }
        connection.answered = true;
        // Marked before the first Send, which may drop the connection: DropClosed lowers the
        // viewer count for entries with this mark, and so undoes the increment below exactly once.
        connection.stream = true;
        connection.request.clear();
        connection.request.squeeze();
        owner.viewers.fetch_add(1);
        // No length is given, so the browser keeps reading. The "retry" line makes it wait 2000 ms
        // before it reconnects after a break.
        QByteArray start =
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
            "X-Content-Type-Options: nosniff\r\nConnection: keep-alive\r\n\r\nretry: 2000\n\n";
        if (content != nullptr) {
            start += StateEvent(*content);
        }
        Send(connection, start);
    }

    void Answer(Connection& connection, const QByteArray& response) {
        connection.answered = true;
        connection.request.clear();
        connection.request.squeeze();
        Send(connection, response);
        connection.closing = true;
        // Closes once the queued bytes have gone out, unlike the abort in Drop, which discards
        // them.
        connection.socket->disconnectFromHost();
    }

    void Send(Connection& connection, const QByteArray& bytes) {
        // With a bound of 1000, 900 bytes waiting and 200 to send, the connection is dropped and
        // none of the 200 is written. The bound holds for plain answers too, so maxQueuedBytes
        // must exceed the largest response.
        if (connection.socket->bytesToWrite() + bytes.size() > owner.limits.maxQueuedBytes) {
            // A viewer this far behind has stopped reading; its browser will open a new stream.
            Drop(connection);
            return;
        }
        connection.socket->write(bytes);
        connection.lastSentMs = clock.elapsed();
    }

    void Drop(Connection& connection) {
        connection.closing = true;
        // The abort calls Closed before it returns, yet the entry stays in the vector until a
        // later DropClosed, so the caller's reference remains valid.
        connection.socket->abort();
    }

    // Looks at every connection: a request that takes too long, bytes that no longer move, a
    // quiet stream's heartbeat.
    void Tick() {
        const qint64 now = clock.elapsed();
        for (Connection& connection : connections) {
            if (!connection.answered) {
                // Counted from the opening, not from the last byte, so a client that sends its
                // request in small pieces gains no extra time.
                if (now - connection.openedMs > owner.limits.requestTimeoutMs) {
                    Drop(connection);
                }
                continue;
            }
            const qint64 queued = connection.socket->bytesToWrite();
            // Going from 5000 waiting bytes to 4000 is progress, and so is an empty queue. A queue
            // that has not shrunk since the last look leaves the time standing, and the connection
            // is dropped when that is too long ago.
            if (queued == 0 || queued < connection.queued) {
                connection.lastProgressMs = now;
            } else if (now - connection.lastProgressMs > owner.limits.writeTimeoutMs) {
                Drop(connection);
                continue;
            }
            connection.queued = queued;
            if (connection.stream && now - connection.lastSentMs > owner.limits.heartbeatMs) {
                // A line that starts with a colon is a comment in an event stream, which the
                // browser ignores. Send notes the time, so a stream that has just had an event
                // gets no heartbeat.
                Send(connection, ":\n\n");
            }
        }
        DropClosed();
    }

    // Can run in the middle of the loops of Broadcast or Tick, when they abort a socket. Removing
    // the entry here would pull the vector from under them, so that is left to the event loop.
    void Closed(QTcpSocket* socket) {
        if (Connection* connection = Find(socket)) {
            connection->closing = true;
        }
        // The socket is removed outside its own signal.
        QTimer::singleShot(0, this, [this] { DropClosed(); });
    }

    // Forgets the connections whose sockets have closed.
    void DropClosed() {
        std::erase_if(connections, [this](Connection& connection) {
            if (connection.socket->state() != QAbstractSocket::UnconnectedState) {
                return false;
            }
            if (connection.stream) {
                owner.viewers.fetch_sub(1);
            }
            connection.socket->disconnect(this);
            // Deleted by the event loop, since one of the socket's own calls may still be under
            // way.
            connection.socket->deleteLater();
            return true;
        });
        // Entries that have gone make room, so the connections left waiting are taken now, and
        // accepting resumes if there is still room after them.
        if (acceptingPaused) {
            Accept();
        }
    }

    // Stop waits until the worker has been deleted, so this reference does not outlast the server.
    LiveViewServer& owner;
    std::shared_ptr<Shared> shared;
    QByteArray tokenBytes = owner.token.toLatin1();
    // Filled in on a copy, so the page keeps its placeholder for the token of the next Start.
    // Members are initialised in the order they are declared, so this must stay below tokenBytes.
    QByteArray pageHtml = QByteArray(owner.page.html).replace("@TOKEN@", tokenBytes);
    QTcpServer* server = nullptr;
    QTimer* ticker = nullptr;
    bool acceptingPaused = false;
    QByteArray gzippedFrom;  // the picture that `gzippedChart` holds compressed
    QByteArray gzippedChart;
    quint16 listenPort = 0;
    QElapsedTimer clock;
    std::vector<Connection> connections;
};

LiveViewServer::LiveViewServer(LiveViewPage page, LiveViewLimits limits)
    : page(std::move(page)), limits(limits), shared(std::make_shared<Shared>()) {}

LiveViewServer::~LiveViewServer() {
    Stop();
}

QString LiveViewServer::Start(const QHostAddress& address, std::optional<quint16> wantedPort) {
    Stop();
    // Must come before the worker is made, since the worker copies the token into its page as it
    // is constructed.
    token = NewToken();
    thread = new QThread;
    thread->setObjectName(QStringLiteral("live view"));
    worker = new Worker(*this);
    worker->moveToThread(thread);
    // The call below waits for the worker's event loop, so the thread has to be running first.
    // Because it waits, the lambda may refer to local variables.
    thread->start();
    QString error;
    QMetaObject::invokeMethod(
        worker,
        [this, &error, &address, wantedPort] { error = worker->Listen(address, wantedPort); },
        Qt::BlockingQueuedConnection);
    if (!error.isEmpty()) {
        // Takes the thread and the worker down again and clears the token, so a failed Start
        // leaves the server stopped and ready for another try.
        Stop();
        return error;
    }
    port = worker->ListenPort();
    return {};
}

void LiveViewServer::Stop() {
    // Makes a second call harmless, which Start and the destructor rely on.
    if (worker == nullptr) {
        return;
    }
    Worker* closing = worker;
    // The worker is deleted on its own thread, where its port, timer and sockets live. Only then
    // is the event loop ended and waited for, as a QThread must not be destroyed while it runs.
    QMetaObject::invokeMethod(
        closing,
        [closing] {
            closing->CloseAll();
            delete closing;
        },
        Qt::BlockingQueuedConnection);
    worker = nullptr;
    thread->quit();
    thread->wait();
    delete thread;
    thread = nullptr;
    port = 0;
    token.clear();
    viewers.store(0);
}

// Works without a running server too: the content is kept, and the first viewer after a Start
// receives it. The worker pointer is read without a lock, so calls must not overlap with Start or
// Stop.
void LiveViewServer::Publish(LiveViewContent content) {
    {
        std::lock_guard lock(shared->mutex);
        shared->content = std::make_shared<const LiveViewContent>(std::move(content));
    }
    // Of several calls made before the worker gets round to it, only the first queues a Broadcast,
    // and that one sends the content of the last. The content has to be stored before the flag is
    // tried, so that a Broadcast already waiting finds it.
    if (worker != nullptr && !shared->wakePending.exchange(true)) {
        Worker* target = worker;
        QMetaObject::invokeMethod(
            target, [target] { target->Broadcast(); }, Qt::QueuedConnection);
    }
}

}  // namespace sonotime
