#include "platform/script/ScriptProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace protocol = script::protocol;

namespace {

// The body of a framed message, after checking that its length says how
// long it is.
QByteArray BodyOf(const QByteArray& message)
{
    std::uint32_t length = 0;
    EXPECT_GE(message.size(), 4);
    std::memcpy(&length, message.constData(), sizeof length);
    EXPECT_EQ(static_cast<qsizetype>(length), message.size() - 4);
    return message.mid(4);
}

std::vector<double> Ramp(std::size_t n, double start)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = start + static_cast<double>(i);
    return v;
}

} // namespace

TEST(ScriptProtocol, AWriterKeptBetweenMessagesFramesEachOneAlone)
{
    // Messages of changing sizes from one writer: a small one after a large
    // one must not carry the large one's tail, nor its length.
    const std::size_t sizes[] = {5000, 3, 0, 70000, 1};
    protocol::Writer w;
    for (const std::size_t n : sizes) {
        const std::vector<double> values = Ramp(n, static_cast<double>(n));
        w.Restart(protocol::Request::CallColumns);
        w.Text(QStringLiteral("DDF01"));
        w.Numbers(values);
        const QByteArray body = BodyOf(w.Message());
        protocol::Reader r(body);
        EXPECT_EQ(r.U32(), static_cast<std::uint32_t>(protocol::Request::CallColumns)) << n;
        EXPECT_EQ(r.Text(), QStringLiteral("DDF01")) << n;
        EXPECT_EQ(r.Numbers(), values) << n;
        EXPECT_TRUE(r.Ok()) << n;
        EXPECT_TRUE(r.AtEnd()) << n;
    }
    w.Clear();
    EXPECT_TRUE(w.Empty());
    EXPECT_EQ(BodyOf(w.Message()).size(), 0);
}

TEST(ScriptProtocol, ColumnsGoOutAsOneListColumnAfterColumn)
{
    const std::vector<double> a{1, 2, 3}, b{10, 20, 30};
    const double* columns[] = {a.data(), b.data()};
    protocol::Writer w;
    w.Columns(columns, 2, 3);
    w.Columns(columns, 0, 3);
    const QByteArray body = BodyOf(w.Message());
    protocol::Reader r(body);
    EXPECT_EQ(r.Numbers(), (std::vector<double>{1, 2, 3, 10, 20, 30}));
    EXPECT_TRUE(r.Numbers().empty());
    EXPECT_TRUE(r.Ok() && r.AtEnd());
}

TEST(ScriptProtocol, NumbersGoStraightToTheirPlaceOnlyWhenTheCountIsTheOneExpected)
{
    protocol::Writer w;
    w.Text(QStringLiteral("x")); // an odd length: the numbers after it are not aligned
    w.Numbers(Ramp(4, 1));
    w.Numbers(Ramp(2, 7));
    w.Numbers(Ramp(3, 20));
    w.F64(99);
    const QByteArray body = BodyOf(w.Message());
    protocol::Reader r(body);
    EXPECT_EQ(r.Text(), QStringLiteral("x"));
    std::vector<double> out(4, -1);
    EXPECT_EQ(r.NumbersTo(out.data(), 4), 4u);
    EXPECT_EQ(out, Ramp(4, 1));
    // A list of another length is passed over and leaves out alone.
    EXPECT_EQ(r.NumbersTo(out.data(), 4), 2u);
    EXPECT_EQ(out, Ramp(4, 1));
    const QByteArrayView bytes = r.NumberBytes();
    ASSERT_EQ(bytes.size(), static_cast<qsizetype>(3 * sizeof(double)));
    std::vector<double> copied(3);
    std::memcpy(copied.data(), bytes.data(), 3 * sizeof(double));
    EXPECT_EQ(copied, Ramp(3, 20));
    EXPECT_EQ(r.F64(), 99);
    EXPECT_TRUE(r.Ok() && r.AtEnd());
}

TEST(ScriptProtocol, AShortListOfNumbersMakesTheBodyMalformed)
{
    protocol::Writer w;
    w.Numbers(Ramp(4, 1));
    const QByteArray whole = BodyOf(w.Message());
    // The count says four numbers; the body holds three and a half.
    const QByteArray cut = whole.left(whole.size() - 4);
    {
        protocol::Reader r(cut);
        std::vector<double> out(4, -1);
        EXPECT_EQ(r.NumbersTo(out.data(), 4), 0u);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(out, std::vector<double>(4, -1));
    }
    {
        protocol::Reader r(cut);
        EXPECT_TRUE(r.NumberBytes().isEmpty());
        EXPECT_FALSE(r.Ok());
    }
}
