package qvo.vurn.server;

/**
 * What became of a report, one status each; the JSON name is the one
 * {@code vurn open} prints. A report that opens as far as its own fields but
 * not its host record gives those fields with HOST_RECORD_MISSING,
 * HOST_RECORD_DOES_NOT_OPEN and (host record at fault) FIELD_NOT_IN_FORM.
 */
public enum OpenStatus {
    /** The report and its host record opened, in form, and both checks hold. */
    OPENED("opened"),
    /** The input is over the size limit; nothing was done with it. */
    TOO_LARGE("too_large"),
    /**
     * Not the one base64 text the station writes, too short, the marker does
     * not match (other settings), or text after the end.
     */
    NOT_A_REPORT("not_a_report"),
    /** The plaintext has no terminating NUL: the report was cut short. */
    TRUNCATED("truncated"),
    /** A field is missing, out of order, empty or not in its form; {@link OpenedReport#field()} names it. */
    FIELD_NOT_IN_FORM("field_not_in_form"),
    /** The report has no field 60. */
    HOST_RECORD_MISSING("host_record_missing"),
    /** Field 60 does not open under the host key. */
    HOST_RECORD_DOES_NOT_OPEN("host_record_does_not_open"),
    /** H is not the checksum of G, or L not that of K. */
    CHECK_FAILED("check_failed");

    private final String jsonName;

    OpenStatus(String jsonName) {
        this.jsonName = jsonName;
    }

    /**
     * The status as vurn open names it.
     *
     * @return "opened", "too_large", "not_a_report", "truncated",
     *     "field_not_in_form", "host_record_missing",
     *     "host_record_does_not_open" or "check_failed"
     */
    public String jsonName() {
        return jsonName;
    }
}
