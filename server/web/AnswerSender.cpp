/*
 * Keeps one sender per socket, as the socket's child, which queues answers as shared parts. It
 * hands them to the socket only while fewer than kAhead bytes wait there, and resumes on each
 * bytesWritten. A null part marks the end of an answer, and passing it lowers the count of
 * unfinished answers. SendAnswer adds security headers and queues the answer; AnswersSent reports
 * whether the queue is empty.
 */
#include "server/web/AnswerSender.h"

#include "server/office/Tls.h"
#include "server/web/PageApi.h"

#include <QTcpSocket>
#include <algorithm>
#include <deque>
#include <memory>
#include <string>

namespace {

class TAnswerSender : public QObject {
public:
    explicit TAnswerSender(QTcpSocket* socket) : QObject(socket), FSocket(socket) {
        connect(socket, &QTcpSocket::bytesWritten, this, &TAnswerSender::Pump);
    }
    // Finds the sender by scanning the socket's children. Because it is parented to the socket, it
    // goes when the socket does.
    static TAnswerSender* Find(QTcpSocket* socket) {
        for (QObject* child : socket->children())
            if (auto* sender = dynamic_cast<TAnswerSender*>(child)) return sender;
        return nullptr;
    }
    static TAnswerSender* Of(QTcpSocket* socket) {
        TAnswerSender* sender = Find(socket);
        return sender ? sender : new TAnswerSender(socket);
    }
    void Queue(const TFeedAnswer& answer) {
        // A peer that asks again and again without reading gets no more.
        if (FAnswers >= kMostAnswers) {
            FSocket->abort();
            return;
        }
        // FAnswers counts answers whose end marker Pump has not yet passed; with 16 pending, the
        // seventeenth aborts the connection instead.
        ++FAnswers;
        FParts.push_back(std::make_shared<const std::string>(answer.Head()));
        FParts.insert(FParts.end(), answer.Body.begin(), answer.Body.end());
        FParts.push_back(nullptr);  // the end of one answer
        Pump();
    }
    bool Empty() const { return FParts.empty(); }

private:
    // Bytes handed to the socket and not yet taken by the peer.
    static constexpr qint64 kAhead = 256 * 1024;
    static constexpr int kMostAnswers = 16;

    void Pump() {
        while (!FParts.empty() && FSocket->bytesToWrite() < kAhead) {
            if (!FParts.front()) {
                --FAnswers;
                FParts.pop_front();
                continue;
            }
            const std::string& part = *FParts.front();
            // At most kAhead bytes go in one write call. A partial write leaves FOffset inside the
            // part, and the next pass continues from there.
            const auto length = std::min<qint64>(kAhead, static_cast<qint64>(part.size() - FOffset));
            const qint64 written = FSocket->write(part.data() + FOffset, length);
            if (written < 0) return;
            FOffset += static_cast<std::size_t>(written);
            if (FOffset >= part.size()) {
                FParts.pop_front();
                FOffset = 0;
            }
        }
    }

    QTcpSocket* FSocket;
    std::deque<std::shared_ptr<const std::string>> FParts;
    std::size_t FOffset = 0;  // of the first part, written already
    int FAnswers = 0;
};

}  // namespace

void SendAnswer(QTcpSocket* socket, const TFeedAnswer& answer) {
    TFeedAnswer secured = answer;
    AddSecurityHeaders(secured, Encrypted(socket));
    TAnswerSender::Of(socket)->Queue(secured);
}

bool AnswersSent(QTcpSocket* socket) {
    const TAnswerSender* sender = TAnswerSender::Find(socket);
    return !sender || sender->Empty();
}
