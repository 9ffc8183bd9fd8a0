// XFormF: products in the right order, inverses, truncation, and the world
// transform of a device context.
#include "view/xform_f.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;

::testing::AssertionResult Near(const XFormF& a, const XFormF& b)
{
    // Reads the six elements as an array from eM11 on, so XFormF must keep them as consecutive
    // floats in the order eM11, eM12, eM21, eM22, eDx, eDy. The tolerance is absolute.
    const float* x = &a.eM11;
    const float* y = &b.eM11;
    for (int i = 0; i < 6; ++i)
        if (std::fabs(x[i] - y[i]) > 1e-5f)
            return ::testing::AssertionFailure() << "element " << i << ": " << x[i] << " vs " << y[i];
    return ::testing::AssertionSuccess();
}

XFormF FromXForm(const XFORM& x)
{
    return XFormF(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
}

// Works the mapping out in double and without truncation, with points as row vectors, so the
// expected values do not depend on the class's own TransformPoint.
void Map(const XFormF& t, double x, double y, double& ox, double& oy)
{
    ox = x * t.eM11 + y * t.eM21 + t.eDx;
    oy = x * t.eM12 + y * t.eM22 + t.eDy;
}

TEST(XFormF, IdentityOnEitherSide)
{
    XFormF a(2, 3, -1, 4, 5, -6);
    XFormF identity;
    EXPECT_TRUE(Near(identity.Multiply(a), a));
    EXPECT_TRUE(Near(a.Multiply(identity), a));
}

TEST(XFormF, RotationAndOrder)
{
    XFormF r;
    r.SetRotation(kPi / 2);
    double x, y;
    // A positive quarter turn takes (1, 0) to (0, -1) and (0, 1) to (1, 0), which fixes the sign
    // convention.
    Map(r, 1, 0, x, y);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, -1, 1e-6);
    Map(r, 0, 1, x, y);
    EXPECT_NEAR(x, 1, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);

    XFormF t;
    t.SetTranslation(10, 0);
    // The argument of Multiply applies first: (1, 0) turns to (0, -1), then shifts to (10, -1).
    Map(t.Multiply(r), 1, 0, x, y);  // rotate first
    EXPECT_NEAR(x, 10, 1e-5);
    EXPECT_NEAR(y, -1, 1e-5);
    // The other way round, (1, 0) shifts to (11, 0) and then turns to (0, -11).
    Map(r.Multiply(t), 1, 0, x, y);  // translate first
    EXPECT_NEAR(x, 0, 1e-5);
    EXPECT_NEAR(y, -11, 1e-5);
}

TEST(XFormF, Inverses)
{
    XFormF t;
    t.SetTranslation(3, -7);
    EXPECT_TRUE(Near(t.Inverse(), XFormF(1, 0, 0, 1, -3, 7)));
    EXPECT_TRUE(Near(XFormF(2, 0, 0, 4, 0, 0).Inverse(), XFormF(0.5f, 0, 0, 0.25f, 0, 0)));
    // The determinant is 2 * 3 - 1 * (-1) = 7, so the inverse exists but its elements are rounded.
    // Both orders are checked, since a product depends on its order.
    XFormF a(2, 1, -1, 3, 5, -6);
    EXPECT_TRUE(Near(a.Multiply(a.Inverse()), XFormF()));
    EXPECT_TRUE(Near(a.Inverse().Multiply(a), XFormF()));
}

TEST(XFormF, IntegerPointsTruncateTowardZero)
{
    XFormF half(0.5f, 0, 0, 0.5f, 0, 0);
    POINT p = half.TransformPoint(POINT{3, 5});
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    // -1.5 and -2.5 become -1 and -2; rounding down would give -2 and -3.
    p = half.TransformPoint(POINT{-3, -5});
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, -2);

    XFormF r;
    r.SetRotation(kPi);
    // The half turn sends (1, 2) to about (-1, -2) and (10, 20) to about (-10, -20). The corners
    // keep their roles, so the result is not normalised.
    RECT rect = r.TransformRect(RECT{1, 2, 10, 20});
    EXPECT_GT(rect.left, rect.right);
    EXPECT_GT(rect.top, rect.bottom);
}

TEST(XFormF, DeviceContextTransforms)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    XFormF base(2, 0, 0, 2, 100, 0);
    ASSERT_TRUE(base.SetWorldTransform(dc));
    // GDI accepts a world transform only in advanced graphics mode, so SetWorldTransform must have
    // switched the context over.
    EXPECT_EQ(GetGraphicsMode(dc), GM_ADVANCED);
    XFormF shift;
    shift.SetTranslation(5, 7);
    ASSERT_TRUE(shift.ApplyToDC(dc));
    // The new transform applies first, then the one that was there.
    XFORM now;
    ASSERT_TRUE(GetWorldTransform(dc, &now));
    EXPECT_TRUE(Near(FromXForm(now), base.Multiply(shift)));
    POINT p = {1, 1};
    // Has GDI itself confirm the order: (1, 1) shifts to (6, 8), then doubles and moves to (112,
    // 16).
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 2 * (1 + 5) + 100);
    EXPECT_EQ(p.y, 2 * (1 + 7));
    // Taking it off again restores the original (within float precision).
    ASSERT_TRUE(shift.Inverse().ApplyToDC(dc));
    ASSERT_TRUE(GetWorldTransform(dc, &now));
    EXPECT_TRUE(Near(FromXForm(now), base));
    DeleteDC(dc);
}

}  // namespace
