// The channel page's rules against the devserver, each member on a client of their own:
// which messages each reader sees in each display mode, the composer under each
// "session_permission", shadowed sending, bans and unbans while the page is open,
// joining a public channel, and the search within the conversation.

#include "page_fixture.h"

#include "message_text.h"
#include "url_opener.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include "chatkit/client/chat_client.h"
#include "chatkit/controllers/message_search_controller.h"

#include <QTest>

using Mode = ChannelPageState::MessageDisplayMode;
using Case = ChannelPageState::ComposerCase;

class ChannelPageTest : public ChatMembersTest {
    Q_OBJECT

    MemberView view(const QString &name) { return MemberView(&client(name)); }

    // A group that carol (an ordinary user) owns, with alice, bob and the administrator.
    chatkit::Channel *group(chatkit::Json data = chatkit::Json::object()) {
        return watchedChannel(client(QStringLiteral("carol")), QStringLiteral("page"),
                              {id("carol"), id("alice"), id("bob"), id("admin")}, std::move(data));
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(connectMembers({"admin", "alice", "bob", "carol", "dave"}, &error), qPrintable(error));
    }
    void cleanupTestCase() { disconnectMembers(); }

    void filtersByReaderAndMode_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QStringList>("shown");
        const QStringList everything{"plain", "admin", "owner", "shadowed", "deleted"};
        const QStringList staffOnly{"admin", "owner"};
        QTest::newRow("ordinary author of the deleted one") << "bob" << Mode::Normal << QStringList{"plain", "admin", "owner", "deleted"};
        QTest::newRow("ordinary, bolder mode") << "bob" << Mode::AdminBolder << QStringList{"plain", "admin", "owner", "deleted"};
        QTest::newRow("ordinary, administrators only") << "bob" << Mode::AdminOnly << staffOnly;
        QTest::newRow("author of the shadowed one") << "alice" << Mode::Normal << QStringList{"plain", "admin", "owner", "shadowed"};
        QTest::newRow("not in the channel's members: dave") << "dave" << Mode::Normal << QStringList{"plain", "admin", "owner"};
        QTest::newRow("owner may delete any") << "carol" << Mode::Normal << everything;
        QTest::newRow("owner, administrators only") << "carol" << Mode::AdminOnly << staffOnly;
        QTest::newRow("site administrator") << "admin" << Mode::Normal << everything;
        QTest::newRow("site administrator, administrators only") << "admin" << Mode::AdminOnly << staffOnly;
    }
    void filtersByReaderAndMode() {
        QFETCH(QString, reader);
        QFETCH(Mode, mode);
        QFETCH(QStringList, shown);
        chatkit::Channel *channel = group({{"public", true}});
        QMap<QString, QString> ids;
        ids["plain"] = send("bob", channel, "plain");
        ids["admin"] = send("admin", channel, "from the administrator");
        ids["owner"] = send("carol", channel, "from the owner");
        ids["shadowed"] = send("alice", channel, "shadowed", {{"fe_shadowed", true}, {"rawText", "shadowed"}});
        ids["deleted"] = send("bob", channel, "to be deleted");
        testing::syncWait(as("bob", channel)->deleteMessage(ids["deleted"]));

        MemberView v = view(reader);
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        QCOMPARE(page->displayMode(), Mode::AdminBolder);
        page->setDisplayMode(mode);
        QStringList expected;
        for (const QString &name : shown)
            expected << ids[name];
        QTRY_COMPARE(v.shownIds(), expected);
        // Administrators' messages are bold only in the bolder mode.
        QCOMPARE(v.role(ids["admin"], ChannelMessagesModel::BoldRole).toBool(), mode == Mode::AdminBolder);
        if (mode != Mode::AdminOnly)
            QCOMPARE(v.role(ids["plain"], ChannelMessagesModel::BoldRole).toBool(), false);
    }

    void modesCycleAndOpenedAtMessageStartsNormal() {
        chatkit::Channel *channel = group();
        const QString first = send("admin", channel, "first");
        MemberView v = view("bob");
        ChannelPageState *page = v.open(channel->id());
        QCOMPARE(page->displayModeIcon(), QStringLiteral("filter_outline"));
        page->cycleDisplayMode();
        QCOMPARE(page->displayMode(), Mode::AdminOnly);
        QCOMPARE(page->displayModeIcon(), QStringLiteral("filter"));
        page->cycleDisplayMode();
        QCOMPARE(page->displayMode(), Mode::Normal);
        QCOMPARE(page->displayModeIcon(), QStringLiteral("filter_off"));
        QCOMPARE(ChannelPageState::displayModeText(Mode::AdminOnly), QStringLiteral("MessageDisplayMode.adminOnly"));

        // Opened at a message, with a highlight: normal mode, and nothing bold.
        const chatkit::Message *message = v.state()->findMessage(first);
        QVERIFY(message);
        MemberView w = view("bob");
        ChannelPageState *at = w.open(channel->id(), *message, QStringLiteral("fir"));
        QVERIFY(at);
        QCOMPARE(at->displayMode(), Mode::Normal);
        QVERIFY(w.role(first, ChannelMessagesModel::OpenedRole).toBool());
        at->setDisplayMode(Mode::AdminBolder);
        QVERIFY(!w.role(first, ChannelMessagesModel::BoldRole).toBool());
    }

    void composerBySessionPermission_data() {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<Case>("composer");
        QTest::addColumn<bool>("shadowed");
        QTest::newRow("none, member") << "" << "bob" << Case::Composer << false;
        QTest::newRow("unknown value, member") << "closed" << "bob" << Case::Composer << false;
        QTest::newRow("ban, member") << "ban" << "bob" << Case::NoPermission << false;
        QTest::newRow("ban, site administrator") << "ban" << "admin" << Case::Composer << false;
        QTest::newRow("shadowed, member") << "shadowed" << "bob" << Case::Composer << true;
        QTest::newRow("shadowed, channel owner") << "shadowed" << "carol" << Case::Composer << true;
        QTest::newRow("shadowed, site administrator") << "shadowed" << "admin" << Case::Composer << false;
    }
    void composerBySessionPermission() {
        QFETCH(QString, permission);
        QFETCH(QString, writer);
        QFETCH(Case, composer);
        QFETCH(bool, shadowed);
        chatkit::Json data = chatkit::Json::object();
        if (!permission.isEmpty())
            data["session_permission"] = permission.toStdString();
        chatkit::Channel *channel = group(data);
        MemberView v = view(writer);
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        QCOMPARE(page->composerCase(), composer);
        if (composer != Case::Composer)
            return;
        MemberView reader = view("alice");
        QVERIFY(reader.open(channel->id()));
        MemberView moderator = view("carol");
        QVERIFY(moderator.open(channel->id()));

        page->input()->setText(QStringLiteral("  hello there \n "));
        QSignalSpy focus(page, &ChannelPageState::focusComposer);
        page->send();
        QCOMPARE(focus.count(), 1);
        QVERIFY(page->input()->text().isEmpty());
        // What the service stored, as another member's client received it.
        const chatkit::Message *stored = nullptr;
        QTRY_VERIFY((stored = [&]() -> const chatkit::Message * {
            const chatkit::MessageList &list = moderator.state()->messages();
            for (int i = 0; i < list.size(); ++i)
                if (list.at(i).userId() == v.userId())
                    return &list.at(i);
            return nullptr;
        }()));
        QCOMPARE(stored->extraData.boolean("fe_shadowed").value_or(false), shadowed);
        if (shadowed) {
            QCOMPARE(stored->text(), QStringLiteral("  hello there"));
            QCOMPARE(stored->extraData.text("rawText"), std::optional<QString>(QStringLiteral("  hello there")));
            // Hidden from another ordinary member, dimmed for the owner.
            QTRY_VERIFY(reader.state()->findMessage(stored->id));
            QCOMPARE(reader.page->messages()->rowOf(stored->id), -1);
            QTRY_VERIFY(moderator.page->messages()->rowOf(stored->id) >= 0);
            QVERIFY(moderator.role(stored->id, ChannelMessagesModel::DimmedRole).toBool());
            // The author sees it; dimmed only for one who may moderate.
            QTRY_VERIFY(v.page->messages()->rowOf(stored->id) >= 0);
            QCOMPARE(v.role(stored->id, ChannelMessagesModel::DimmedRole).toBool(), v.page->mayModerate());
            // An edit stays shadowed, its raw text in step with the new text.
            const QString id = stored->id;
            page->startEdit(id);
            QVERIFY(!page->editingMessageId().isEmpty());
            page->input()->setText(QStringLiteral("hello again \n"));
            page->send();
            QTRY_VERIFY(moderator.state()->findMessage(id)->text() == QStringLiteral("hello again")
                        && moderator.state()->findMessage(id)->status != chatkit::Message::Status::Updating);
            const chatkit::Message *edited = moderator.state()->findMessage(id);
            QCOMPARE(edited->extraData.text("rawText"), std::optional<QString>(QStringLiteral("hello again")));
            QVERIFY(edited->extraData.boolean("fe_shadowed").value_or(false));
        } else {
            QVERIFY(!stored->extraData.contains("rawText"));
            QTRY_VERIFY(reader.state()->findMessage(stored->id));
            QTRY_VERIFY(reader.page->messages()->rowOf(stored->id) >= 0);
        }
    }

    void banAndUnbanWhileOpen() {
        chatkit::Channel *channel = group();
        MemberView v = view("bob");
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page->channel()->state()->hasCapability("send-message"));
        QVERIFY(!page->sendPermissionMissing());

        testing::syncWait(as("carol", channel)->banMember(id("bob")));
        QTRY_VERIFY(!v.state()->hasCapability("send-message"));
        QTRY_VERIFY(page->sendPermissionMissing());
        QCOMPARE(page->composerCase(), Case::Composer);  // still a member

        testing::syncWait(as("carol", channel)->unbanMember(id("bob")));
        QTRY_VERIFY(v.state()->hasCapability("send-message"));
        QVERIFY(!page->sendPermissionMissing());
    }

    void unbanInFrozenChannelGivesNoComposerThatFails() {
        chatkit::Channel *channel = group();
        MemberView v = view("bob");
        ChannelPageState *page = v.open(channel->id());
        testing::syncWait(as("carol", channel)->banMember(id("bob")));
        QTRY_VERIFY(page->sendPermissionMissing());
        testing::syncWait(as("admin", channel)->updatePartial({{"frozen", true}}));
        testing::syncWait(as("carol", channel)->unbanMember(id("bob")));
        // The capabilities are read again after the unban: the frozen channel still refuses.
        QTRY_VERIFY(!v.state()->member(v.userId())->banned);
        QTRY_VERIFY_WITH_TIMEOUT(!v.state()->hasCapability("send-message"), 5000);
        QVERIFY(page->sendPermissionMissing());
    }

    void joinGroupMakesTheComposerAppear() {
        chatkit::Channel *channel = watchedChannel(client("admin"), QStringLiteral("public"), {id("admin"), id("carol")},
                                                   {{"public", true}, {"name", "Open room"}});
        MemberView v = view("dave");
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page);
        QCOMPARE(page->composerCase(), Case::JoinGroup);
        page->joinGroup();
        QTRY_COMPARE(page->composerCase(), Case::Composer);
        QVERIFY(v.dialogs->snackBars.isEmpty());
    }

    void searchDebouncesPagesAndOpensTheResult() {
        chatkit::Channel *channel = group();
        for (int i = 0; i < 7; ++i)
            send(i % 2 ? "alice" : "bob", channel, QStringLiteral("meeting notes %1").arg(i));
        send("bob", channel, "unrelated");
        MemberView v = view("bob");
        ChannelPageState *page = v.open(channel->id());
        m_server.fixture().clearRequestLog();

        QSignalSpy searching(page, &ChannelPageState::isSearchingChanged);
        page->setSearchText(QStringLiteral("meet"));
        page->setSearchText(QStringLiteral("meeting"));
        QVERIFY(!page->isSearching());  // nothing before the pause
        QTRY_VERIFY(page->isSearching());
        chatkit::MessageSearchController *results = page->searchResults();
        QTRY_COMPARE(results->count(), ChannelPageState::kSearchPageSize);
        // One request: the first text never reached the service.
        const auto requests = searchRequests();
        QCOMPARE(requests.size(), 1);
        const nlohmann::ordered_json expected = {
            {"filter_conditions", {{"id", {{"$eq", channel->id().toStdString()}}}}},
            {"message_filter_conditions", {{"text", {{"$q", "meeting"}}}}},
            {"sort", {{{"field", "created_at"}, {"direction", -1}}, {{"field", "relevance"}, {"direction", -1}}}},
            {"limit", 5}};
        for (const auto &[key, value] : expected.items())
            QCOMPARE(QString::fromStdString(requests[0][key].dump()), QString::fromStdString(value.dump()));
        QCOMPARE(results->resultAt(0)->message.text(), QStringLiteral("meeting notes 6"));  // newest first
        testing::syncWait(results->loadMore());
        QCOMPARE(results->count(), 7);

        // A result replaces the page: that channel, at that message, the search text highlighted.
        const QString resultId = results->resultAt(2)->message.id;
        const int depth = v.navigator->depth();
        page->openSearchResult(2);
        QTRY_VERIFY(v.navigator->current()->arguments().value<ChannelPageArgs>().message.has_value());
        const auto args = v.navigator->current()->arguments().value<ChannelPageArgs>();
        QCOMPARE(v.navigator->depth(), depth);
        QCOMPARE(args.message->id, resultId);
        QCOMPARE(args.highlightText.value_or(QString()), QStringLiteral("meeting"));
        QCOMPARE(args.channel->cid(), channel->cid());

        // No results, and clearing the field goes back to the list.
        page->setSearchText(QStringLiteral("zzzqqq"));
        QTRY_VERIFY(results->isLoaded() && results->count() == 0);
        page->setSearchText(QString());
        QTRY_VERIFY(!page->isSearching());
    }

    void replySetsTheQuoteAndFocusesTheComposer() {
        chatkit::Channel *channel = group();
        const QString message = send("alice", channel, "question?");
        MemberView v = view("bob");
        ChannelPageState *page = v.open(channel->id());
        QSignalSpy focus(page, &ChannelPageState::focusComposer);
        page->reply(message);
        QCOMPARE(page->input()->quotedMessage()->id, message);
        QCOMPARE(focus.count(), 1);
    }

    void upEditsTheLastOwnMessage() {
        chatkit::Channel *channel = group();
        send("bob", channel, "first");
        const QString last = send("bob", channel, "secnd");
        send("alice", channel, "not mine");
        MemberView v = view("bob");
        ChannelPageState *page = v.open(channel->id());
        QVERIFY(page->editLastOwnMessage());
        QCOMPARE(page->editingMessageId(), last);
        QCOMPARE(page->input()->text(), QStringLiteral("secnd"));
        page->input()->setText(QStringLiteral("second"));
        page->send();
        QTRY_COMPARE(v.state()->findMessage(last)->text(), QStringLiteral("second"));
        QVERIFY(page->editingMessageId().isEmpty());
    }

    void linksSearchOpenOrAreRefused() {
        chatkit::Channel *channel = group();
        MemberView v = view("bob");
        ChannelPageState *page = v.open(channel->id());
        platform::RecordingUrlOpener opener;
        platform::UrlOpener::setCurrent(&opener);
        const auto restore = qScopeGuard([] { platform::UrlOpener::setCurrent(nullptr); });

        // The highlighted term of a message's text, as the list shows it, searches again.
        const QString shown = message_text::toRichText(QStringLiteral("see the meeting notes"), {QStringLiteral("meeting notes")});
        const QRegularExpression href(QStringLiteral("href=\"(korvi-highlight:[^\"]*)\""));
        const QRegularExpressionMatch link = href.match(shown);
        QVERIFY(link.hasMatch());
        page->openLink(link.captured(1));
        QCOMPARE(page->searchText(), QStringLiteral("meeting notes"));

        for (const char *refused : {"file:///etc/passwd", "javascript:alert(1)", "myapp://open"})
            page->openLink(QLatin1String(refused));
        QVERIFY(opener.opened.isEmpty());
        page->openLink(QStringLiteral("https://example.org/a"));
        QCOMPARE(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a"))});
        opener.result = false;
        page->openLink(QStringLiteral("mailto:ann@example.org"));
        QCOMPARE(v.dialogs->snackBars.value(0), QStringLiteral("Cannot launch the url"));
    }

private:
    // The payloads of the search requests, in order.
    QList<nlohmann::ordered_json> searchRequests() {
        QList<nlohmann::ordered_json> payloads;
        for (const auto &r : m_server.fixture().loggedRequests(QStringLiteral("/search")))
            payloads << nlohmann::ordered_json::parse(r["query"]["payload"].get<std::string>());
        return payloads;
    }
};

QTEST_MAIN(ChannelPageTest)
#include "tst_channel_page.moc"
