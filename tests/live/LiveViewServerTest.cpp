/*
 * Runs a LiveViewServer on the loopback address and checks the raw HTTP bytes that blocking
 * sockets read back from it. A test starts the server, publishes content, then asks for it with
 * the token and port of that start, so both are read only after Start. A plain request is read
 * until the server closes the connection, while an event stream stays open and is read until an
 * expected piece arrives. The server works on a thread of its own, so its viewer count follows a
 * client's actions with a delay and is polled up to a deadline.
 */
#include "LiveViewServer.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <memory>
#include <vector>

namespace sonotime {
namespace {

// No part holds a token marker, so the bodies served can be compared whole with these texts.
LiveViewPage TestPage() {
    return LiveViewPage{"<html>page</html>", "body{}", "let live = 1;"};
}

// The server puts the token of its current start in place of @TOKEN@.
LiveViewPage PageWithLinks() {
    return LiveViewPage{"<script src=\"live.js?token=@TOKEN@\"></script>", "", ""};
}

// The second field, the update, is left empty, so open streams are sent `state` itself. The
// "run-3" is the stem of the download names, as in run-3.csv.
LiveViewContent TestContent(const QByteArray& state) {
    return LiveViewContent{state, {}, "N,t\n1,0.5\n", "PK-workbook", "run-3", "<svg>chart</svg>"};
}

// A client on the loopback address that waits for what it asked.
class Client {
  public:
    // The outcome is kept in `connected` rather than asserted, since GoogleTest's ASSERT macros
    // cannot be used in a constructor.
    explicit Client(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        connected = socket.waitForConnected(3000);
    }

    // Sends `request` and reads until the server closes the connection.
    QByteArray Exchange(const QByteArray& request) {
        socket.write(request);
        socket.waitForBytesWritten(3000);
        return ReadToClose();
    }

    // Returns what has come by the deadline even if the connection is still open. The last readAll
    // takes the bytes that arrived together with the close.
    QByteArray ReadToClose(int timeoutMs = 3000) {
        QElapsedTimer clock;
        clock.start();
        QByteArray text;
        while (clock.elapsed() < timeoutMs) {
            text += socket.readAll();
            if (socket.state() == QAbstractSocket::UnconnectedState) {
                break;
            }
            // No event loop runs for this socket, so its state and data move on only inside the
            // waiting calls. Slices of 50 ms let the loop look at the clock in between.
            socket.waitForReadyRead(50);
        }
        return text + socket.readAll();
    }

    // Reads until `expected` has arrived.
    QByteArray ReadUntil(const QByteArray& expected, int timeoutMs = 3000) {
        // `received` is kept between calls, so a text that came earlier matches at once. To wait
        // for a new event, a test must expect a text no earlier event held, such as n 2 after n 1.
        QElapsedTimer clock;
        clock.start();
        while (!received.contains(expected) && clock.elapsed() < timeoutMs) {
            socket.waitForReadyRead(50);
            received += socket.readAll();
        }
        return received;
    }

    // Bytes that arrive while waiting are thrown away, so nothing can be checked in them
    // afterwards.
    bool Closed(int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (socket.state() != QAbstractSocket::UnconnectedState && clock.elapsed() < timeoutMs) {
            socket.waitForReadyRead(50);
            socket.readAll();
        }
        return socket.state() == QAbstractSocket::UnconnectedState;
    }

    QTcpSocket socket;
    bool connected = false;
    QByteArray received;
};

QByteArray Get(const QByteArray& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray StatusLine(const QByteArray& response) {
    return response.left(response.indexOf("\r\n"));
}

// The 4 skips the blank line's "\r\n\r\n" itself: with the separator at 20, the body begins at 24.
QByteArray Body(const QByteArray& response) {
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

// The condition is evaluated once more after the loop, so one that came true during the last sleep
// still counts.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs) {
        QThread::msleep(10);
    }
    return condition();
}

class LiveViewServerTest : public ::testing::Test {
  protected:
    void Start(LiveViewLimits limits = {}) {
        server = std::make_unique<LiveViewServer>(TestPage(), limits);
        // Port 0 lets the system choose a free port, which Port() then reports. An empty string
        // means the start succeeded.
        ASSERT_EQ(server->Start(QHostAddress::LocalHost, 0), QString());
        ASSERT_NE(server->Port(), 0);
    }
    QByteArray Ask(const QByteArray& target) {
        // Each request needs its own connection, because Exchange reads until the server closes
        // it.
        Client client(server->Port());
        return client.Exchange(Get(target));
    }
    QByteArray WithToken(const QByteArray& path) {
        return path + "?token=" + server->Token().toLatin1();
    }

    std::unique_ptr<LiveViewServer> server;
};

TEST_F(LiveViewServerTest, AnswersOnlyItsRoutesAndOnlyWithTheToken) {
    Start();
    server->Publish(TestContent("{\"rows\":[]}"));
    struct Case {
        QByteArray request;
        QByteArray status;
        QByteArray body;  // when not empty, the whole body
    };
    const QByteArray token = server->Token().toLatin1();
    // The cases also fix the order of the checks: an unknown path is 404 even without a token, a
    // known one without it 403. The token must match in full, one character less or more being
    // refused, and other parameters may stand before or after it.
    const Case cases[] = {
        {Get("/?token=" + token), "HTTP/1.1 200 OK", "<html>page</html>"},
        {Get("/live.js?x=1&token=" + token), "HTTP/1.1 200 OK", "let live = 1;"},
        {Get("/state.json?token=" + token), "HTTP/1.1 200 OK", "{\"rows\":[]}"},
        {Get("/run.csv?token=" + token), "HTTP/1.1 200 OK", "N,t\n1,0.5\n"},
        {Get("/chart.svg?token=" + token + "&v=7"), "HTTP/1.1 200 OK", "<svg>chart</svg>"},
        {Get("/plots.svg?token=" + token), "HTTP/1.1 404 Not Found", ""},
        {Get("/"), "HTTP/1.1 403 Forbidden", ""},
        {Get("/run.csv"), "HTTP/1.1 403 Forbidden", ""},
        {Get("/?token="), "HTTP/1.1 403 Forbidden", ""},
        {Get("/?token=" + token.left(token.size() - 1)), "HTTP/1.1 403 Forbidden", ""},
        {Get("/?token=" + token + "0"), "HTTP/1.1 403 Forbidden", ""},
        {Get("/?TOKEN=" + token), "HTTP/1.1 403 Forbidden", ""},
        {Get("/index.html?token=" + token), "HTTP/1.1 404 Not Found", ""},
        {Get("/../etc/passwd?token=" + token), "HTTP/1.1 404 Not Found", ""},
        {Get("/live.js/?token=" + token), "HTTP/1.1 404 Not Found", ""},
        {Get("//live.js?token=" + token), "HTTP/1.1 404 Not Found", ""},
        {Get("/etc/passwd"), "HTTP/1.1 404 Not Found", ""},
        {"POST /?token=" + token + " HTTP/1.1\r\nContent-Length: 4\r\n\r\nstop",
         "HTTP/1.1 405 Method Not Allowed", ""},
        {"DELETE /run.csv?token=" + token + " HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed",
         ""},
        {"nonsense\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"GET / SMTP/1.0\r\n\r\n", "HTTP/1.1 400 Bad Request", ""},
        {"GET /?token=" + token + " HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large", ""},
    };
    for (const Case& c : cases) {
        Client client(server->Port());
        ASSERT_TRUE(client.connected);
        const QByteArray response = client.Exchange(c.request);
        // Only 80 bytes of the request are shown, as one of them is over 9000 long.
        EXPECT_EQ(StatusLine(response), c.status) << c.request.left(80).toStdString();
        if (!c.body.isEmpty()) {
            EXPECT_EQ(Body(response), c.body) << c.request.left(80).toStdString();
        }
    }
    EXPECT_TRUE(Ask(WithToken("/run.csv")).contains("filename=\"run-3.csv\""));
    const QByteArray workbook = Ask(WithToken("/run.xlsx"));
    EXPECT_TRUE(workbook.contains("filename=\"run-3.xlsx\""));
    EXPECT_EQ(Body(workbook), "PK-workbook");
    // A run still measured has no workbook yet.
    server->Publish(LiveViewContent{"{}", {}, "N,t\n", {}, "run-4", {}});
    EXPECT_EQ(StatusLine(Ask(WithToken("/run.xlsx"))), "HTTP/1.1 404 Not Found");
}

TEST_F(LiveViewServerTest, TheTokenIsNewAtEveryStartAndInThePagesLinks) {
    server = std::make_unique<LiveViewServer>(PageWithLinks());
    ASSERT_EQ(server->Start(QHostAddress::LocalHost, 0), QString());
    const QString first = server->Token();
    EXPECT_EQ(Body(Ask(WithToken("/"))),
              "<script src=\"live.js?token=" + first.toLatin1() + "\"></script>");
    // A second Start without Stop is a restart: the fixture's server stays, but its token changes,
    // which is why `first` was copied before.
    ASSERT_EQ(server->Start(QHostAddress::LocalHost, 0), QString());
    EXPECT_GE(first.size(), 32);
    EXPECT_NE(server->Token(), first);
    EXPECT_TRUE(Body(Ask(WithToken("/"))).contains(server->Token().toLatin1()));
}

TEST_F(LiveViewServerTest, AStreamGetsTheContentAndEveryNewOne) {
    Start();
    server->Publish(TestContent("{\"n\":1}"));
    Client viewer(server->Port());
    viewer.socket.write(Get(WithToken("/events")));
    EXPECT_TRUE(viewer.ReadUntil("data: {\"n\":1}\n\n").contains("text/event-stream"));
    // The stream must be counted before the next Publish is checked, and the count may lag behind
    // the bytes already read.
    EXPECT_TRUE(WaitFor([&] { return server->Viewers() == 1; }));
    server->Publish(TestContent("{\"n\":2}"));
    EXPECT_TRUE(viewer.ReadUntil("data: {\"n\":2}\n\n").contains("data: {\"n\":2}\n\n"));
    // An update goes to the open streams, the whole state to a new one.
    LiveViewContent picture = TestContent("{\"n\":3}");
    // With an update set, an open stream gets this text and not the state; `late`, which connects
    // afterwards, gets the state with n 3.
    picture.update = "{\"picture\":3}";
    server->Publish(picture);
    EXPECT_TRUE(viewer.ReadUntil("data: {\"picture\":3}\n\n").contains("{\"picture\":3}"));
    Client late(server->Port());
    late.socket.write(Get(WithToken("/events")));
    EXPECT_TRUE(late.ReadUntil("data: {\"n\":3}\n\n").contains("data: {\"n\":3}\n\n"));
    viewer.socket.abort();
    late.socket.abort();
    EXPECT_TRUE(WaitFor([&] { return server->Viewers() == 0; }));
}

TEST_F(LiveViewServerTest, AHundredViewersAtMostTheNextIsRefused) {
    Start();
    // Held by pointer because a QTcpSocket can be neither copied nor moved.
    std::vector<std::unique_ptr<Client>> viewers;
    for (int i = 0; i < 100; ++i) {
        viewers.push_back(std::make_unique<Client>(server->Port()));
        viewers.back()->socket.write(Get(WithToken("/events")));
        viewers.back()->socket.flush();
    }
    ASSERT_TRUE(WaitFor([&] { return server->Viewers() == 100; }, 10000)) << server->Viewers();
    EXPECT_EQ(StatusLine(Ask(WithToken("/events"))), "HTTP/1.1 503 Service Unavailable");
    // The page itself is still served.
    EXPECT_EQ(StatusLine(Ask(WithToken("/"))), "HTTP/1.1 200 OK");
    // Destroying the client closes its socket, which must free a place for `another`.
    viewers.pop_back();
    ASSERT_TRUE(WaitFor([&] { return server->Viewers() == 99; }));
    Client another(server->Port());
    another.socket.write(Get(WithToken("/events")));
    EXPECT_TRUE(another.ReadUntil("retry:").startsWith("HTTP/1.1 200 OK"));
}

TEST_F(LiveViewServerTest, ARequestThatNeverEndsIsDropped) {
    LiveViewLimits limits;
    limits.requestTimeoutMs = 300;
    Start(limits);
    Client slow(server->Port());
    // The header's closing blank line is never sent, so only the 300 ms limit can end this
    // connection, well within the 3000 ms waited.
    slow.socket.write("GET /?token=");
    slow.socket.flush();
    EXPECT_TRUE(slow.Closed(3000));
}

TEST_F(LiveViewServerTest, AViewerThatStopsReadingIsDropped) {
    LiveViewLimits limits;
    limits.maxQueuedBytes = 64 * 1024;
    Start(limits);
    Client idle(server->Port());
    idle.socket.setReadBufferSize(1);  // the client takes in next to nothing
    idle.socket.write(Get(WithToken("/events")));
    idle.socket.flush();
    ASSERT_TRUE(WaitFor([&] { return server->Viewers() == 1; }));
    // The kernel's buffers fill first, then the server's queue reaches its bound.
    const QByteArray state = "{\"rows\":\"" + QByteArray(20000, 'x') + "\"}";
    // An event is a little over 20000 bytes, so three fit in the bound of 65536 and a fourth
    // passes it. The cap of 5000 rounds ends the loop if the viewer is never dropped, and the 1 ms
    // sleep gives the server's thread time to send.
    int published = 0;
    for (; published < 5000 && server->Viewers() > 0; ++published) {
        server->Publish(TestContent(state + QByteArray::number(published)));
        QThread::msleep(1);
    }
    EXPECT_TRUE(WaitFor([&] { return server->Viewers() == 0; }));
    EXPECT_GT(published, 4);  // dropped for falling behind, not for one large event
}

TEST_F(LiveViewServerTest, StopClosesEveryConnectionAndFreesThePort) {
    Start();
    const quint16 port = server->Port();
    Client viewer(port);
    viewer.socket.write(Get(WithToken("/events")));
    viewer.ReadUntil("retry:");
    Client waiting(port);  // has not asked anything yet
    // Two connections are open but one is counted: a client becomes a viewer by asking for the
    // stream, not by connecting.
    ASSERT_TRUE(WaitFor([&] { return server->Viewers() == 1; }));
    server->Stop();
    // Checked without polling, so Stop must have finished its work when it returns.
    EXPECT_FALSE(server->Running());
    EXPECT_TRUE(viewer.Closed(2000));
    EXPECT_TRUE(waiting.Closed(2000));
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port)) << again.errorString().toStdString();
}

TEST_F(LiveViewServerTest, ThePortIs8080UnlessTakenThenAnother) {
    QTcpServer holder;  // 8080 is taken: by this test, or by another program already
    // The result is ignored on purpose: if listening fails, the port is already held, which serves
    // the test as well.
    holder.listen(QHostAddress::LocalHost, LiveViewServer::DefaultPort);
    server = std::make_unique<LiveViewServer>(TestPage());
    ASSERT_EQ(server->Start(QHostAddress::LocalHost), QString());
    EXPECT_NE(server->Port(), LiveViewServer::DefaultPort);
    EXPECT_NE(server->Port(), 0);
    // A port asked for by its number is that port or an error.
    LiveViewServer second(TestPage());
    // The first server still holds this port, so the second must report an error and not move to
    // another port as the default start does.
    EXPECT_NE(second.Start(QHostAddress::LocalHost, server->Port()), QString());
    EXPECT_FALSE(second.Running());
}

}  // namespace
}  // namespace sonotime
