#include "data/recordgone.h"

QString recordGoneText()
{
    return QStringLiteral("这条记录已不存在，可能已被其他工作站删除");
}

RecordGoneError::RecordGoneError() : DbError(recordGoneText()) {}

void requireRecord(int rowsAffected)
{
    if (rowsAffected == 0)
        throw RecordGoneError();
}
