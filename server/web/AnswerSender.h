#pragma once
// Answers go out on a connection in the order of its requests, each written
// as the peer takes it: a little ahead of what the peer has read, never the
// whole of a large text at once, so a peer that reads slowly holds a little
// of a feed, not a copy of it. A peer that asks again and again without
// reading is dropped.
#include <functional>

#include "server/web/FeedService.h"

class QTcpSocket;

// Queues the answer after those before it on the connection.
void SendAnswer(QTcpSocket* socket, const TFeedAnswer& answer);
// Whether every answer queued on the connection is in its socket's hands:
// what a route writes to the socket itself then comes after them.
bool AnswersSent(QTcpSocket* socket);
