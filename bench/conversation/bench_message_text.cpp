// What a long conversation costs before anything is drawn, median of 7 runs:
//   (a) the rich text of 10,000 message texts (links, mentions, Markdown, long ones);
//   (b) 10,000 messages merged into a channel's state in pages of 300, each page one
//       ranged insert into a newest-first list model;
//   (c) the display text of one screen of rows (30) taken from that model, first time
//       and again from its cache.

#include "message_text.h"

#include "chatkit/client/channel_state.h"
#include "chatkit/controllers/message_list_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace chatkit;

namespace {

constexpr int kMessages = 10000;
constexpr int kRuns = 7;
// 10,000 messages in pages of 300 make 34 pages: 33 full pages and a last page of 100.
constexpr int kPage = 300;

// Builds message i without any randomness, so every run sees the same texts.
QString text(int i) {
    static const QStringList words = {QStringLiteral("meeting"), QStringLiteral("tomorrow"), QStringLiteral("thanks"),
                                      QStringLiteral("photos"),  QStringLiteral("trail"),    QStringLiteral("**bold**"),
                                      QStringLiteral("_it_"),    QStringLiteral("`code`"),   QStringLiteral("plan")};
    QStringList out;
    // Every 11th message is 80 words long, and the others are 3 to 16 words. For example, i = 0
    // gives 80 words, a link and a mention, while i = 3 gives 6 words with neither.
    const int length = i % 11 == 0 ? 80 : 3 + i % 14;
    for (int w = 0; w < length; ++w)
        out << words[(i * 7 + w) % words.size()];
    if (i % 5 == 0)
        out << QStringLiteral("see:https://example.org/page-%1").arg(i);
    if (i % 7 == 0)
        out.prepend(QStringLiteral("@Ann"));
    return out.join(QLatin1Char(' '));
}

// Takes its own copy to sort. v must not be empty; with kRuns = 7 the median is the element at
// index 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Work>
double timeMs(Work work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QList<QString> texts;
    for (int i = 0; i < kMessages; ++i)
        texts << text(i);
    MessageTextOptions options;
    options.mentions = {{QStringLiteral("u1"), QStringLiteral("Ann")}};

    std::vector<double> rich, merge, firstScreen, cachedScreen;
    // Sums the lengths of every produced text, and the total is printed at the end, so each result
    // is actually used.
    qsizetype chars = 0;
    for (int run = 0; run < kRuns; ++run) {
        rich.push_back(timeMs([&] {
            for (const QString &t : texts)
                chars += message_text::toRichText(t, options).size();
        }));

        QList<Message> messages;
        auto author = std::make_shared<User>();
        author->id = QStringLiteral("u1");
        for (int i = 0; i < kMessages; ++i) {
            Message m;
            // Zero-padding to five digits ("m00042") makes the string order of the ids match the
            // order of i.
            m.id = QStringLiteral("m%1").arg(i, 5, 10, QLatin1Char('0'));
            m.setText(texts[i]);
            m.user = author;
            m.createdAt = m.updatedAt = 1700000000000000LL + qint64(i) * 60000000;
            messages << m;
        }
        ChannelData data;
        data.type = QStringLiteral("messaging");
        data.id = QStringLiteral("bench");
        data.cid = QStringLiteral("messaging:bench");
        // A fresh state and model for each run, so every timed merge starts from an empty channel.
        ChannelState state(nullptr, data);
        MessageListModel model(&state);
        model.setNewestFirst(true);
        model.setTextFormatter(message_text::formatter({}, nullptr));
        merge.push_back(timeMs([&] {
            for (int end = kMessages; end > 0; end -= kPage) {
                ChannelStateData page;
                page.channel = data;
                // Pages are taken from the newest end backwards: end = 10,000 takes messages 9,700
                // to 9,999, and end = 100 takes messages 0 to 99 because the start is clamped to
                // 0.
                page.messages = messages.mid(std::max(0, end - kPage), std::min(kPage, end));
                // Only the first page is applied as the latest page; every later page is applied
                // as older history.
                state.applyQuery(page, {end == kMessages ? MessagePage::Kind::Latest : MessagePage::Kind::Older, kPage, {}});
            }
        }));
        // Checks that every message became a row, so the timings cover the full merge.
        if (model.rowCount() != kMessages)
            qFatal("the model holds %d rows, not %d", model.rowCount(), kMessages);
        auto screen = [&] {
            for (int row = 0; row < 30; ++row)
                chars += model.data(model.index(row), MessageListModel::DisplayTextRole).toString().size();
        };
        firstScreen.push_back(timeMs(screen));
        // The second pass reads the same 30 rows again, now served from the cache that the first
        // pass filled.
        cachedScreen.push_back(timeMs(screen));
    }
    std::printf("rich text of %d messages: %.1f ms (%.2f us each)\n", kMessages, median(rich),
                median(rich) * 1000 / kMessages);
    std::printf("%d messages merged in pages of %d (ranged inserts): %.1f ms\n", kMessages, kPage, median(merge));
    std::printf("display text of one screen (30 rows): %.3f ms first, %.3f ms cached\n", median(firstScreen),
                median(cachedScreen));
    std::printf("(%lld characters made)\n", static_cast<long long>(chars));
    return 0;
}
