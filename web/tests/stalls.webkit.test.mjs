// The page's own files on a link that never answers, in WebKit.
import { stall_tests } from './support/page_suite.mjs';

stall_tests('webkit');
