// SPDX-FileCopyrightText: 2026 The Nimbrel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <variant>

// Where the relay keeps its data, as given by --database:
//   sqlite:/var/lib/nimbrel-relay/relay.db
//   postgresql://user:password@host:5432/name   (?host=/run/postgresql for a socket)
struct DatabaseUrl
{
    QString driver; // "QSQLITE" or "QPSQL"
    QString name;   // the SQLite file, or the PostgreSQL database
    QString host;
    int port = -1;
    QString user;
    QString password;
};

std::variant<DatabaseUrl, QString> parseDatabaseUrl(const QString &text);
