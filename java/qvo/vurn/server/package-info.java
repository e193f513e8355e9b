/**
 * The server side of vurnmsb in plain Java: {@link qvo.vurn.server.ReportOpener}
 * opens the sealed reports that the library returns on a station, checks
 * them and splits them into their fields ({@link qvo.vurn.server.OpenedReport},
 * with one {@link qvo.vurn.server.OpenStatus}), under the four
 * {@link qvo.vurn.server.ServerSettings} the stations were built with. It
 * agrees with the C++ opener library and {@code vurn open} on every report.
 * The format of a report is in {@code docs/report-format.md}.
 */
package qvo.vurn.server;
