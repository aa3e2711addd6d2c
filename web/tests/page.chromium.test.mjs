// The page's conversions, older browsers, missing files, names, memory and
// every user, in Chromium.
import { page_tests } from './support/page_suite.mjs';

page_tests('chromium');
