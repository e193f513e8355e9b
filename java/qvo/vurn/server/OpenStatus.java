package qvo.vurn.server;

/** What became of a report; the JSON name is the one vurn open prints. */
public enum OpenStatus {
    /** The report and its host record opened, in form, and both checks hold. */
    OPENED("opened"),
    /** The input is over the size limit; nothing was done with it. */
    TOO_LARGE("too_large"),
    /** It does not decode, or the marker does not match (wrong settings). */
    NOT_A_REPORT("not_a_report"),
    /** The plaintext has no terminating NUL: the report was cut short. */
    TRUNCATED("truncated"),
    /** A field is missing, out of order or not in its form. */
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

    public String jsonName() {
        return jsonName;
    }
}
