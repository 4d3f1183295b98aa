// GoogleTest main for tests of the program's logic without a window: only a
// QCoreApplication, so a test that reached for a widget would not even link.
#include <gtest/gtest.h>
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
