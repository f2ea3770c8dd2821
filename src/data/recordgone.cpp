/*
 * Raises the gone-record error when an update or delete touched nothing.
 */
#include "data/recordgone.h"

RecordGoneError::RecordGoneError() : DbError(QStringLiteral("这条记录已不存在，可能已被其他工作站删除")) {}

void requireRecord(int rowsAffected)
{
    if (rowsAffected == 0)
        throw RecordGoneError();
}
