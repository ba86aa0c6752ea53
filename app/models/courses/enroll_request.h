#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// The body of an enrolment: the course and, when the learner typed one (even an empty one), the password.
struct EnrollRequest {
    QString courseId {};
    std::optional<QString> enrollmentPassword {};

    ordered_json toJson() const
    {
        ordered_json object = ordered_json::object();
        object["courseId"] = courseId;
        if (enrollmentPassword)
            object["enrollmentPassword"] = *enrollmentPassword;
        return object;
    }
};
